// docweave: command-line front of the Word-template engine. `docweave VERB ARGUMENTS...`;
// `docweave` alone lists the verbs. Whatever the verb, the exit status is 1 when standard output
// did not take what it was given (common/standard_streams.h).
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "Docweave/tool/verbs.h"
#include "common/help_version.h"
#include "common/standard_streams.h"

namespace {

int usage(std::ostream& out) {
    out << "usage: docweave VERB ARGUMENTS...\n"
           "       docweave --help | --version\n";
    for (const auto& verb : docweave::tool::verbs()) {
        out << "  docweave " << verb.name << ' ' << verb.usage << "\n      " << verb.help << '\n';
    }
    return 2;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        return usage(std::cerr);
    }
    const std::string_view wanted = argv[1];
    if (const auto answered = kestrune::answer_help_or_version(
            wanted, "docweave", [](std::ostream& out) { usage(out); })) {
        return *answered;
    }
    for (const auto& verb : docweave::tool::verbs()) {
        if (verb.name != wanted) {
            continue;
        }
        const std::vector<std::string_view> arguments(argv + 2, argv + argc);
        try {
            return verb.run(arguments);
        } catch (const std::exception& error) {
            std::cerr << "docweave " << verb.name << ": " << error.what() << '\n';
            return 1;
        }
    }
    std::cerr << "docweave: unknown verb \"" << wanted << "\"\n";
    return usage(std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    return kestrune::finish_standard_output("docweave", run(argc, argv));
}
