// execute_set: the body pass over the body's own paragraphs, then the table pass over the cells
// of the body's own tables. Each paragraph or cell is read once (its starting text); the
// placeholders found there are applied one after another to the text as rebuilt so far, and the
// paragraph or cell is rebuilt for each with that placeholder's settings, so the later
// placeholder's formatting is the one that stays. A paragraph holding no placeholder is read
// and left alone, which keeps the walk linear in the size of the document.
#include <unordered_set>

#include "Docweave/document.h"
#include "Docweave/text_split.h"

namespace docweave {

namespace {

// Whether a placeholder is applied to the text as rebuilt so far (`current`), or left alone
// there: a placeholder missing from the starting text (`in_starting` false; an empty one is
// never found there) is not the paragraph's, and one that an earlier placeholder's value has
// covered is no longer there.
bool applies(bool in_starting, std::string_view placeholder, std::string_view current) {
    return in_starting && current.find(placeholder) != std::string_view::npos;
}

PlaceholderScan scan_of(const InsertionOrderedMap<ReplaceSetting>& queue) {
    std::vector<std::string_view> placeholders;
    for (const auto& [placeholder, setting] : queue)
        placeholders.push_back(placeholder);
    return PlaceholderScan(std::move(placeholders));
}

}  // namespace

void Docweave::Document::execute_set() {
    auto body = open_document("execute_set").body();
    const auto scan = scan_of(replace_value);
    std::vector<bool> in_starting;

    for (auto paragraph : body.paragraphs()) {
        const std::string starting = get_accepted_text(paragraph);
        scan.find_in(starting, in_starting);
        std::string current = starting;
        std::size_t index = 0;
        for (const auto& [placeholder, setting] : replace_value) {
            if (!applies(in_starting[index++], placeholder, current))
                continue;
            current = replace_every(current, placeholder, setting.replacement);
            paragraph.clear();
            const auto pieces = split_at(current, kPageMarker);
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                auto run = paragraph.add_run(pieces[i]);
                _format_body_run(paragraph, run, setting);
                if (i + 1 < pieces.size())
                    _add_page_break(run);
            }
        }
    }

    // A merged cell is listed once for every grid position it covers; it is filled on its first
    // visit only, so a value that holds a queued placeholder is not applied again on the next.
    std::unordered_set<pugi::xml_node_struct*> visited;
    for (const auto& table : body.tables()) {
        for (const auto& row : table.rows()) {
            for (auto cell : row.cells()) {
                if (!visited.insert(cell.node().internal_object()).second)
                    continue;
                const std::string starting = cell.text();
                scan.find_in(starting, in_starting);
                std::string current = starting;
                std::size_t index = 0;
                for (const auto& [placeholder, setting] : replace_value) {
                    if (!applies(in_starting[index++], placeholder, current))
                        continue;
                    current = replace_every(current, placeholder, setting.replacement);
                    cell.set_text(current);
                    for (auto paragraph : cell.paragraphs()) {
                        for (auto run : paragraph.runs()) {
                            _split_remark(paragraph, run, setting);
                            _format_cell_run(run, setting);
                        }
                        if (setting.image_path)
                            _insert_picture(paragraph, setting);
                    }
                    for (auto paragraph : cell.paragraphs())
                        _format_cell_paragraph(paragraph, setting);
                }
            }
        }
    }
}

}  // namespace docweave
