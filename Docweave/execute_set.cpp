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

// The text a placeholder is applied to, or nothing when it should be left alone there: an
// empty placeholder marks no spot, a placeholder missing from the starting text is not the
// paragraph's, and one that an earlier placeholder's value has covered is no longer there.
bool applies(std::string_view placeholder, std::string_view starting, std::string_view current) {
    return !placeholder.empty() && starting.find(placeholder) != std::string_view::npos &&
           current.find(placeholder) != std::string_view::npos;
}

}  // namespace

void Docweave::Document::execute_set() {
    auto body = open_document("execute_set").body();

    for (auto paragraph : body.paragraphs()) {
        const std::string starting = get_accepted_text(paragraph);
        std::string current = starting;
        for (const auto& [placeholder, setting] : replace_value) {
            if (!applies(placeholder, starting, current))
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
                std::string current = starting;
                for (const auto& [placeholder, setting] : replace_value) {
                    if (!applies(placeholder, starting, current))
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
