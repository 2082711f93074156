// The verbs of the command-line tool `docweave`.
//
// Each verb is a function taking its own arguments (the words after the verb) and returning the
// exit status. It prints its results on standard output; failures are thrown (DocweaveError or
// any std::exception) and main prints what() on standard error and exits with 1, so a verb
// never leaves a half-written output file behind by itself. To add a verb: declare its function
// here, write it in its own .cpp in this folder, and add one line to kVerbs in verb_table.cpp.
#pragma once

#include <span>
#include <string_view>

namespace docweave::tool {

using VerbArguments = std::span<const std::string_view>;

struct Verb {
    std::string_view name;
    std::string_view usage;  // arguments after the verb, e.g. "FILE.docx"
    std::string_view help;   // one line
    int (*run)(VerbArguments arguments);
};

std::span<const Verb> verbs();

// docweave text FILE.docx: the accepted text of every body paragraph, one per line.
int run_text(VerbArguments arguments);

}  // namespace docweave::tool
