#include <iostream>
#include <string>

#include "Docweave/docweave.h"
#include "Docweave/tool/verbs.h"
#include "common/drive_path.h"

namespace docweave::tool {

int run_text(VerbArguments arguments) {
    if (arguments.size() != 1) {
        std::cerr << "usage: docweave text FILE.docx\n";
        return 2;
    }
    auto document = wordml::WordDocument::open(kestrune::map_drive_path(arguments[0]));
    std::string out;
    for (const auto& paragraph : document.body().paragraphs()) {
        out += Docweave::Document::get_accepted_text(paragraph);
        out += '\n';
    }
    std::cout << out << std::flush;
    return 0;
}

}  // namespace docweave::tool
