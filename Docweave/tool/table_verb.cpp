// docweave table: appends one abstract table (Document::_add_table) to a copy of a document.
// Built as the module docweave-table.so (table_module.cpp loads it).
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "Docweave/docweave.h"
#include "Docweave/local_path.h"
#include "Docweave/tool/output_target.h"
#include "Docweave/tool/verbs.h"
#include "common/command_line.h"
#include "common/whole_number.h"

namespace docweave::tool {

namespace {

constexpr const char* kUsage =
    "usage: docweave table DOC.docx [--abstract TEXT] [--papn N] [--title T] [--image FILE] "
    "[--rows N] [--cols N] [--pdf] --out OUT.docx\n";

// Reads one count option. A text that is no whole number and a number too big for a long fail
// alike with the option's name, so "--rows x" and "--rows 99999999999999999999" differ only in the
// quoted text. The size test has to come before get_si, which would quietly cut a larger value
// down to its low bits.
long read_count(const std::string& option, std::string_view text) {
    const auto value = kestrune::read_whole_number(text);
    if (!value || !value->fits_slong_p()) {
        throw std::invalid_argument(option + " needs a whole number, got \"" + std::string(text) +
                                    "\"");
    }
    return value->get_si();
}

int table(VerbArguments arguments) {
    kestrune::CommandLine command_line("docweave table", kUsage);
    std::optional<std::string> template_path, abstract, papn, title, image, rows, cols, out;
    bool pdf = false;
    command_line.operand(template_path);
    command_line.value("--abstract", "value", abstract);
    command_line.value("--papn", "value", papn);
    command_line.value("--title", "value", title);
    command_line.value("--image", "value", image);
    command_line.value("--rows", "value", rows);
    command_line.value("--cols", "value", cols);
    command_line.value("--out", "value", out);
    command_line.flag("--pdf", pdf);
    // A value here means the run ends now with that exit status; nothing has been opened or
    // written yet.
    if (const auto refused = command_line.parse(arguments)) {
        return *refused;
    }
    if (!template_path || !out) {
        return command_line.refuse("DOC.docx and --out are required");
    }

    AbstractTable table;
    table.abstract = abstract.value_or("");
    table.PAPN = papn.value_or("");
    table.title = title.value_or("");
    table.image_path = image;
    // Without --rows or --cols the defaults of AbstractTable stay in force.
    if (rows) {
        table.rows = read_count("--rows", *rows);
    }
    if (cols) {
        table.cols = read_count("--cols", *cols);
    }
    const auto target = split_output_path(*out);

    // Its messages are what it reports: the table's own lines and what it wrote.
    Docweave::Document document(std::cout);
    // run_version is called with the same key, "template", so the path has to be registered under
    // it first; the table comes after both.
    document.set_word_version_path("template", *template_path);
    document.run_version("template", target.save_path);
    document._add_table(table);
    if (pdf) {
        // The name is enough here, as target.save_path already went to run_version.
        document.output(target.name, true);  // OUT.docx, then "[完成！] OUT.pdf"
    } else {
        // Document::output would name OUT.pdf, which is not written here.
        document.doc->save(local_path(*out));
        // Printed after the save, so a save that throws never reports a finished file.
        std::cout << "[完成！] " << *out << std::endl;
    }
    return 0;
}

}  // namespace
}  // namespace docweave::tool

// C linkage keeps the exported name unmangled, so the loader can look it up as plain text. The
// pointer and count are put back together into a span.
extern "C" int docweave_table_verb(const std::string_view* words, std::size_t count) {
    return docweave::tool::table({words, count});
}
