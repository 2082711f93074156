// execute_set: for each story of the fill scope (the body alone by default), the paragraph pass
// over the story's own paragraphs, then the table pass over the cells of its own tables. Each
// paragraph or cell is read once (its starting text); the placeholders found there are applied
// one after another to the text as rebuilt so far, and the paragraph or cell is written anew for
// each with that placeholder's settings, so the later placeholder's formatting is the one that
// stays. What is not text (objects, marks, hyperlinks and other containers, nested tables) is
// carried through the replacements at its place in the text (wordml/inline_content.h). A
// paragraph holding no placeholder is read and left alone, which keeps the walk linear in the
// size of the document.
#include <optional>
#include <unordered_set>

#include "Docweave/accepted_reading.h"
#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/placeholder_text.h"
#include "Docweave/wordml/content_control.h"
#include "Docweave/wordml/xml_text.h"

namespace docweave {

namespace {

// Refuses a queue holding a value or font name that no document can carry, naming the
// placeholder and the character, before anything is changed.
void check_queue(const InsertionOrderedMap<ReplaceSetting>& queue) {
    for (const auto& [key, setting] : queue) {
        const std::string& placeholder = key;  // lambdas capture variables, not bindings
        const auto check = [&](std::string_view text, std::string_view what, bool line_breaks) {
            if (const auto fault = wordml::find_xml_text_fault(text, line_breaks)) {
                throw DocweaveError("execute_set: the " + std::string(what) + " of \"" +
                                    placeholder + "\" holds " + fault->description() +
                                    "; nothing was changed");
            }
        };
        check(setting.replacement, "value", true);
        check(setting.latin_font, "font name \"英文字型\"", false);
        check(setting.east_asian_font, "font name \"中文字型\"", false);
    }
}

}  // namespace

void Docweave::Document::execute_set() {
    auto& document = open_document("execute_set");
    check_queue(replace_value);
    for (const auto& [marker, repeat] : repeat_value) {
        for (const auto& record : repeat.records) {
            check_queue(record);
        }
    }
    apply_conditions(document);
    const auto scan = scan_of(replace_value);
    std::vector<std::size_t> found;  // the queue's placeholders in the starting text, in order

    // A placeholder of the starting text is applied to the text as rebuilt so far, unless an
    // earlier placeholder's value has covered it there.
    const auto fill_paragraph = [&](wordml::Paragraph paragraph) {
        auto content = accepted_content_of(paragraph).content;
        scan.find_in(content.text, found);
        bool filled = false;
        for (const auto index : found) {
            const auto& [placeholder, queued] = replace_value.begin()[index];
            const ReplaceSetting& setting = queued;  // lambdas capture variables, not bindings
            if (!replace_in(content, placeholder, setting.replacement, kPageMarker)) {
                continue;
            }
            filled = true;
            paragraph.write(
                content,
                {.page_marker = kPageMarker,
                 .on_run = [&](wordml::Run& run) { _format_body_run(paragraph, run, setting); },
                 .on_page_break = [&](wordml::Run& run) { _add_page_break(run); }});
        }
        if (filled) {
            wordml::controls_around_filled(paragraph.names(), paragraph.node());
        }
    };

    // A merged cell is listed once for every grid position it covers; it is filled on its first
    // visit only, so a value that holds a queued placeholder is not applied again on the next.
    // The cells of repeated rows were filled with their records already.
    std::unordered_set<pugi::xml_node_struct*> visited;
    for (const auto cell : apply_repeats(document)) {
        visited.insert(cell.internal_object());
    }
    const auto visit_cell = [&](wordml::Cell cell) {
        if (!visited.insert(cell.node().internal_object()).second) {
            return;
        }
        scan.find_in(cell.text(), found);
        fill_cell(cell, replace_value, found);
    };

    document.for_each_story(fill_scope, [&](wordml::Story& story) {
        const auto blocks = story.blocks();
        for (auto paragraph : blocks.paragraphs) {
            fill_paragraph(paragraph);
        }
        for (const auto& table : blocks.tables) {
            for (const auto& row : table.rows()) {
                for (auto cell : row.cells()) {
                    visit_cell(cell);
                }
            }
        }
    });
}

void Docweave::Document::fill_cell(wordml::Cell cell,
                                   const InsertionOrderedMap<ReplaceSetting>& queue,
                                   const std::vector<std::size_t>& found) {
    std::optional<wordml::InlineContent> content;
    for (const auto index : found) {
        const auto& [placeholder, setting] = queue.begin()[index];
        if (content && content->text.find(placeholder) == std::string::npos) {
            continue;
        }
        if (!content) {
            content = cell.content();
        }
        replace_in(*content, placeholder, setting.replacement);
        cell.write(*content, kRemarkMarker);
        for (auto paragraph : cell.paragraphs()) {
            for (auto run : paragraph.visible_runs()) {
                _split_remark(paragraph, run, setting);
                _format_cell_run(run, setting);
            }
            if (setting.image_path) {
                _insert_picture(paragraph, setting);
            }
        }
        for (auto paragraph : cell.paragraphs()) {
            _format_cell_paragraph(paragraph, setting);
        }
    }
    if (content) {
        wordml::controls_around_filled(cell.names(), cell.node());
    }
}

}  // namespace docweave
