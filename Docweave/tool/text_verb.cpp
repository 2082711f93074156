#include <iostream>
#include <optional>
#include <string>

#include "Docweave/docweave.h"
#include "Docweave/tool/queue_file.h"
#include "Docweave/tool/verbs.h"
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
            if (place.block != BlockScope::paragraph) {
                out += ' ' + std::to_string(place.row) + " (" + std::to_string(place.rows) +
                       (place.rows == 1 ? " row)" : " rows)");
            }
            out += ':';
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
    std::optional<std::string_view> file, queue;
    bool everywhere = false;
    bool usage = false;
    for (std::size_t i = 0; i < arguments.size() && !usage; ++i) {
        const auto word = arguments[i];
        if (word == "--everywhere") {
            everywhere = true;
        } else if (word == "--queue" && i + 1 < arguments.size() && !queue) {
            queue = arguments[++i];
        } else if (!file && !word.starts_with("--")) {
            file = word;
        } else {
            usage = true;
        }
    }
    if (!file || usage) {
        std::cerr << "usage: docweave text FILE.docx [--everywhere] [--queue QUEUE.json]\n";
        return 2;
    }
    const auto scope = everywhere ? wordml::StoryScope::everywhere() : wordml::StoryScope{};
    std::string markers;
    if (queue) {
        // Listed first, so a marker that stands nowhere fails before anything is printed.
        Docweave::Document document(std::cerr);
        open_with_queue_file(document, *file, *queue, everywhere);
        markers = marker_lines(document.show_markers());
    }
    auto document = wordml::WordDocument::open(kestrune::map_drive_path(*file));
    std::string out;
    document.for_each_story(scope, [&](wordml::Story& story) {
        for (const auto& paragraph : story.paragraphs()) {
            out += Docweave::Document::get_accepted_text(paragraph);
            out += '\n';
        }
    });
    std::cout << out << markers << std::flush;
    return 0;
}

}  // namespace docweave::tool
