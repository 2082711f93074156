// docweave table: appends one abstract table (Document::_add_table) to a copy of a document.
// Built as the module docweave-table.so (table_module.cpp loads it).
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "Docweave/docweave.h"
#include "Docweave/tool/output_target.h"
#include "Docweave/tool/verbs.h"
#include "common/whole_number.h"

namespace docweave::tool {

namespace {

constexpr const char* kUsage =
    "usage: docweave table DOC.docx [--abstract TEXT] [--papn N] [--title T] [--image FILE] "
    "[--rows N] [--cols N] [--pdf] --out OUT.docx\n";

long read_count(const std::string& option, std::string_view text) {
    const auto value = kestrune::read_whole_number(text);
    if (!value || !value->fits_slong_p()) {
        throw std::invalid_argument(option + " needs a whole number, got \"" + std::string(text) +
                                    "\"");
    }
    return value->get_si();
}

int table(VerbArguments arguments) {
    std::optional<std::string_view> template_path;
    std::map<std::string, std::string_view> values;
    bool pdf = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string word(arguments[i]);
        if (word == "--pdf") {
            pdf = true;
        } else if (word == "--abstract" || word == "--papn" || word == "--title" ||
                   word == "--image" || word == "--rows" || word == "--cols" || word == "--out") {
            if (i + 1 == arguments.size()) {
                std::cerr << word << " needs a value\n" << kUsage;
                return 2;
            }
            values[word] = arguments[++i];
        } else if (!word.starts_with("--") && !template_path) {
            template_path = arguments[i];
        } else {
            std::cerr << "unexpected argument \"" << word << "\"\n" << kUsage;
            return 2;
        }
    }
    if (!template_path || !values.contains("--out")) {
        std::cerr << kUsage;
        return 2;
    }

    AbstractTable table;
    table.abstract = values["--abstract"];
    table.PAPN = values["--papn"];
    table.title = values["--title"];
    if (values.contains("--image")) {
        table.image_path = std::string(values["--image"]);
    }
    if (values.contains("--rows")) {
        table.rows = read_count("--rows", values["--rows"]);
    }
    if (values.contains("--cols")) {
        table.cols = read_count("--cols", values["--cols"]);
    }
    const auto target = split_output_path(values["--out"]);

    // Its messages are what it reports: "[完成！] OUT.pdf" and the table's own lines.
    Docweave::Document document(std::cout);
    document.set_word_version_path("template", std::string(*template_path));
    document.run_version("template", target.save_path);
    document._add_table(table);
    document.output(target.name, pdf);
    return 0;
}

}  // namespace
}  // namespace docweave::tool

extern "C" int docweave_table_verb(const std::string_view* words, std::size_t count) {
    return docweave::tool::table({words, count});
}
