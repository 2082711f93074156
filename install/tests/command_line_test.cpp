// Every program answers --help and --version, and a wrong call gets the usage on standard error
// and a non-zero exit, without doing anything else. Run against the build tree's programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/testing/program_wrappers.h"
#include "install/tests/command.h"
#include "kestrune/version.h"

namespace kestrune::install_testing {
namespace {

using kestrune::testing::ProgramResult;
using kestrune::testing::run_program;

using ::testing::HasSubstr;

// The leafpress- programs are looked up in the helper folder and the others in the bin folder:
// leafpress-office goes to the first, docweave to the second. A new helper with another prefix
// would need a case here.
std::string program_path(const std::string& name) {
    const std::string folder =
        name.starts_with("leafpress-") ? KESTRUNE_HELPER_DIR : KESTRUNE_BIN_DIR;
    return folder + "/" + name;
}

// One command line and what must come of it. The program is a bare name, which program_path turns
// into a path, so the same name can also be looked for in messages.
struct Call {
    std::string program;
    std::vector<std::string> arguments;
    int status;
    bool on_stdout;                     // where the text goes: stdout, or else stderr
    std::vector<std::string> expected;  // texts the output must hold
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Call. A
// failing row is then shown as its command line, such as "docweave text a.docx --frob", instead of
// as raw bytes.
void PrintTo(const Call& call, std::ostream* out) {
    *out << call.program;
    for (const std::string& argument : call.arguments) {
        *out << ' ' << argument;
    }
}

// Holds nothing of its own; it only ties the parameter type to the test, which runs once for each
// row of kCalls.
class CommandLine : public ::testing::TestWithParam<Call> {};

TEST_P(CommandLine, AnswersWithUsageAndStatus) {
    const Call& call = GetParam();
    std::vector<std::string> argv = {program_path(call.program)};
    argv.insert(argv.end(), call.arguments.begin(), call.arguments.end());
    // No display: a program that wrongly went on to open its window would fail, not hang.
    const ProgramResult result =
        run_program(with_environment({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, argv));
    // Both streams are printed on a mismatch, because the message that explains it may have gone
    // to the wrong one.
    EXPECT_EQ(result.status, call.status) << result.out << result.err;
    // For a row with on_stdout false, such as --frobnicate, the expected texts are looked for in
    // standard error and standard output has to be empty.
    const std::string& text = call.on_stdout ? result.out : result.err;
    const std::string& other = call.on_stdout ? result.err : result.out;
    // Each text only has to occur somewhere in the stream. The order and the wording around it are
    // free, so usage texts can grow without changing the rows.
    for (const std::string& expected : call.expected) {
        EXPECT_THAT(text, HasSubstr(expected));
    }
    // Help asked for goes to stdout alone; a wrong call leaves stdout empty for scripts.
    if (call.on_stdout) {
        EXPECT_EQ(other, "");
    } else {
        EXPECT_EQ(result.out, "");
    }
}

// In each row status 0 goes with standard output and status 2 with standard error. Files named in
// the rows, such as a.json or k.key, are not created by the test: the expected text is about the
// arguments, so a program that complained of the missing file instead would fail. Rows with "--"
// check that what follows is taken as a plain argument, so "--x" is reported as unexpected, not as
// an unknown option.
const Call kCalls[] = {
    {"kestrune-receipt",
     {"--help"},
     0,
     true,
     {"usage:", "--request FILE.json", "--book", "--export", "--out FILE.csv", "--version"}},
    {"kestrune-receipt", {"-h"}, 0, true, {"usage:", "--request FILE.json"}},
    {"kestrune-receipt",
     {"--frobnicate"},
     2,
     false,
     {"unknown option --frobnicate", "usage:", "--request FILE.json"}},
    {"kestrune-receipt", {"--request", "a.json", "--frob"}, 2, false, {"unknown option --frob"}},
    {"kestrune-receipt", {"--export", "--out", "-", "--frob"}, 2, false, {"unknown option --frob"}},
    {"kestrune-receipt",
     {"--void", "20261217-003", "--why", "x"},
     2,
     false,
     {"unknown option --why"}},
    {"kestrune-receipt", {"--book", "--frob"}, 2, false, {"unknown option --frob"}},
    {"kestrune-receipt", {"--backup", "a", "b"}, 2, false, {"unexpected argument \"b\""}},
    {"kestrune-receipt", {"--request", "-", "-"}, 2, false, {"standard input (-) once"}},
    {"kestrune-receipt", {"--export", "--pdfs", "-"}, 2, false, {"not written to standard output"}},
    {"kestrune-receipt", {"--request"}, 2, false, {"usage:"}},
    {"kestrune-receipt", {"--requests", "file.jsonl"}, 2, false, {"usage:", "--requests -"}},
    {"kestrune-receipt", {"--version", "extra"}, 2, false, {"usage:"}},
    {"receipt-window", {"--help"}, 0, true, {"usage:", "--version"}},
    {"receipt-window", {"--frobnicate"}, 2, false, {"unexpected argument", "usage:"}},
    {"receipt-window", {"--help", "extra"}, 2, false, {"usage:"}},
    {"docweave",
     {"--help"},
     0,
     true,
     {"usage:", "docweave text FILE.docx", "docweave fill", "--queue", "docweave check",
      "docweave table", "--version"}},
    {"docweave", {}, 2, false, {"usage:", "docweave fill"}},
    {"docweave", {"frobnicate"}, 2, false, {"unknown verb \"frobnicate\"", "usage:"}},
    {"docweave", {"text", "a.docx", "--frob"}, 2, false, {"docweave text: unknown option --frob"}},
    {"docweave",
     {"fill", "a.docx", "--queue", "q.json", "--out", "b.docx", "--frob"},
     2,
     false,
     {"docweave fill: unknown option --frob", "usage: docweave fill"}},
    {"docweave",
     {"check", "a.docx", "--queue", "q.json", "--pdf"},
     2,
     false,
     {"docweave check: unknown option --pdf"}},
    {"docweave",
     {"merge", "a.docx", "--records", "r.csv", "--out-dir", "d", "-j", "2"},
     2,
     false,
     {"docweave merge: unknown option -j"}},
    {"docweave",
     {"table", "a.docx", "--out", "b.docx", "--colour", "red"},
     2,
     false,
     {"docweave table: unknown option --colour"}},
    {"docweave", {"text", "a.docx", "b.docx"}, 2, false, {"unexpected argument \"b.docx\""}},
    {"sealwright",
     {"--help"},
     0,
     true,
     {"usage:", "keygen --private FILE --public FILE", "aes-encrypt --key-file FILE",
      "decrypt --key-file FILE --private FILE", "--version"}},
    {"sealwright", {}, 2, false, {"no verb given", "usage:"}},
    {"sealwright", {"frobnicate"}, 2, false, {"unknown verb \"frobnicate\"", "usage:"}},
    {"sealwright",
     {"aes-encrypt", "--public", "key.pem"},
     2,
     false,
     {"unknown option --public", "usage:"}},
    {"sealwright",
     {"aes-encrypt", "--key-file", "k.key", "--", "--x"},
     2,
     false,
     {"unexpected argument \"--x\"", "usage:"}},
    {"leafpress-office", {"--help"}, 0, true, {"usage:", "--version"}},
    {"leafpress-office", {"--frobnicate"}, 2, false, {"unexpected argument", "usage:"}},
    {"leafpress-service", {"--help"}, 0, true, {"usage:", "--stop", "--status", "--version"}},
    {"leafpress-service", {}, 2, false, {"no option given", "usage:"}},
    {"leafpress-service", {"--frobnicate"}, 2, false, {"unknown option --frobnicate", "usage:"}},
    {"leafpress-service",
     {"--serve", "--idle-seconds", "5", "--idle-minutes", "1"},
     2,
     false,
     {"unknown option --idle-minutes", "usage:"}},
    {"leafpress-service",
     {"--serve", "--", "--stop"},
     2,
     false,
     {"unexpected argument \"--stop\""}},
    {"leafpress-service", {"--stop", "now"}, 2, false, {"takes no further argument", "usage:"}},
    {"leafpress-service",
     {"--serve", "--idle-seconds", "soon"},
     2,
     false,
     {"needs a whole number", "usage:"}},
};
// Without a name generator the tests are numbered by row, from 0. A row put in the middle shifts
// the numbers of those after it, which matters to anyone who filters by test name.
INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, ::testing::ValuesIn(kCalls));

// What a program writes on standard output must arrive: with nowhere to write it (/dev/full) the
// program says so on standard error and exits 1 instead of 0.
class FullStandardOutput : public ::testing::TestWithParam<Call> {};

// The outcome is the same for every row: status 1 and a message that starts with the program's own
// name. Output is usually buffered, so the write may fail only when it is flushed at the end; a
// program that does not check that would exit 0 and fail here.
TEST_P(FullStandardOutput, ExitsOneAndSaysSo) {
    const Call& call = GetParam();
    std::vector<std::string> argv = {program_path(call.program)};
    argv.insert(argv.end(), call.arguments.begin(), call.arguments.end());
    const ProgramResult result = run_program(kestrune::testing::with_full_standard_output(argv));
    EXPECT_EQ(result.status, 1) << result.err;
    // The text ends at the colon and blank, leaving the reason that follows unchecked.
    EXPECT_THAT(result.err, HasSubstr(call.program + ": cannot write standard output: "));
}

// Covers --help and --version of all six programs, and the help of one docweave verb, which is
// asked for after the verb's name. A new program needs its rows here, in kCalls and in the Version
// list below.
const Call kFullOutputCalls[] = {
    {"kestrune-receipt", {"--help"}, 1, true, {}},
    {"kestrune-receipt", {"--version"}, 1, true, {}},
    {"receipt-window", {"--help"}, 1, true, {}},
    {"receipt-window", {"--version"}, 1, true, {}},
    {"docweave", {"--help"}, 1, true, {}},
    {"docweave", {"--version"}, 1, true, {}},
    {"docweave", {"merge", "--help"}, 1, true, {}},
    {"sealwright", {"--help"}, 1, true, {}},
    {"sealwright", {"--version"}, 1, true, {}},
    {"leafpress-office", {"--help"}, 1, true, {}},
    {"leafpress-office", {"--version"}, 1, true, {}},
    {"leafpress-service", {"--help"}, 1, true, {}},
    {"leafpress-service", {"--version"}, 1, true, {}},
};
// The prefix Programs can be used again because the full test name also holds the fixture's name.
INSTANTIATE_TEST_SUITE_P(Programs, FullStandardOutput, ::testing::ValuesIn(kFullOutputCalls));

// The parameter is just the program's name, as the command and the form of the answer are the same
// for each.
class Version : public ::testing::TestWithParam<std::string> {};

TEST_P(Version, IsTheProjectVersion) {
    const ProgramResult result = run_program({program_path(GetParam()), "--version"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Compared whole, not by substring: for docweave, the name, one blank, project_version and a
    // single newline. Extra lines or a different name would fail. The version comes from the
    // constant, so raising it needs no change here.
    EXPECT_EQ(result.out, GetParam() + " " + std::string(project_version) + "\n");
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, Version,
                         ::testing::Values("kestrune-receipt", "receipt-window", "docweave",
                                           "sealwright", "leafpress-office", "leafpress-service"),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, and a "-" would stop the test program at
                             // registration. leafpress-office therefore becomes leafpress_office.
                             // The results must also differ from one another, which these six do.
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

}  // namespace
}  // namespace kestrune::install_testing
