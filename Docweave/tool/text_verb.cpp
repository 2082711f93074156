#include <iostream>
#include <optional>
#include <string>

#include "Docweave/docweave.h"
#include "Docweave/tool/verbs.h"
#include "common/drive_path.h"

namespace docweave::tool {

int run_text(VerbArguments arguments) {
    std::optional<std::string_view> file;
    wordml::StoryScope scope;
    for (const auto word : arguments) {
        if (word == "--everywhere") {
            scope = wordml::StoryScope::everywhere();
        } else if (!file && !word.starts_with("--")) {
            file = word;
        } else {
            file.reset();
            break;
        }
    }
    if (!file) {
        std::cerr << "usage: docweave text FILE.docx [--everywhere]\n";
        return 2;
    }
    auto document = wordml::WordDocument::open(kestrune::map_drive_path(*file));
    std::string out;
    document.for_each_story(scope, [&](wordml::Story& story) {
        for (const auto& paragraph : story.paragraphs()) {
            out += Docweave::Document::get_accepted_text(paragraph);
            out += '\n';
        }
    });
    std::cout << out << std::flush;
    return 0;
}

}  // namespace docweave::tool
