/*
 * Prints the accepted text of a document, one paragraph per line, and after it the places of a
 * queue's markers. With a queue the file is opened twice: first as a Docweave::Document, to find
 * the markers, then as a WordDocument whose stories are walked for their text. Both results are
 * gathered in strings and written together at the end, so a failure on the way leaves standard
 * output empty.
 */
#include <iostream>
#include <optional>
#include <string>

#include "Docweave/docweave.h"
#include "Docweave/tool/queue_file.h"
#include "Docweave/tool/verbs.h"
#include "common/command_line.h"
#include "common/drive_path.h"

namespace docweave::tool {

namespace {

// One line per place of each marker of the queue: "repeat_row 【品名】: word/document.xml row 2
// (1 row): 【品名】 | 【數量】".
std::string marker_lines(const InsertionOrderedMap<std::vector<MarkerPlace>>& markers) {
    std::string out;
    for (const auto& [marker, places] : markers) {
        for (const auto& place : places) {
            out += place.rule + ' ' + marker + ": " + place.part + ' ';
            out += block_scope_name(place.block);
            // Only rows have numbers to show; a paragraph place goes straight from its scope name
            // to the colon.
            if (place.block != BlockScope::paragraph) {
                out += ' ' + std::to_string(place.row) + " (" + std::to_string(place.rows) +
                       (place.rows == 1 ? " row)" : " rows)");
            }
            out += ':';
            // Texts "a" and "b" end the line as ": a | b"; with no texts it ends at the colon.
            for (std::size_t i = 0; i < place.texts.size(); ++i) {
                out += (i == 0 ? " " : " | ") + place.texts[i];
            }
            out += '\n';
        }
    }
    return out;
}

}  // namespace

int run_text(VerbArguments arguments) {
    kestrune::CommandLine command_line(
        "docweave text", "usage: docweave text FILE.docx [--everywhere] [--queue QUEUE.json]\n");
    std::optional<std::string> file, queue;
    bool everywhere = false;
    command_line.operand(file);
    command_line.value("--queue", "QUEUE.json", queue);
    command_line.flag("--everywhere", everywhere);
    if (const auto refused = command_line.parse(arguments)) {
        return *refused;
    }
    if (!file) {
        return command_line.refuse("no FILE.docx given");
    }
    const auto scope = everywhere ? wordml::StoryScope::everywhere() : wordml::StoryScope{};
    std::string markers;
    if (queue) {
        // Listed first, so a marker that stands nowhere fails before anything is printed.
        Docweave::Document document(std::cerr);
        // The same everywhere flag rules the marker search and the text below, so both cover the
        // same reach.
        open_with_queue_file(document, *file, *queue, everywhere);
        markers = marker_lines(document.show_markers());
    }
    auto document = wordml::WordDocument::open(kestrune::map_drive_path(*file));
    std::string out;
    document.for_each_story(scope, [&](wordml::Story& story) {
        // A paragraph without text still gives an empty line.
        for (const auto& paragraph : story.paragraphs()) {
            out += Docweave::Document::get_accepted_text(paragraph);
            out += '\n';
        }
    });
    std::cout << out << markers;
    return 0;
}

}  // namespace docweave::tool
