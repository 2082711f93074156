// The one command-line reader: what a program is given, and the one wording for what is wrong.
#include "common/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/standard_streams.h"

namespace kestrune {
namespace {

// A program shaped like the house's: one file operand, --out FILE, --queue QUEUE.json, --pdf.
struct Read {
    // Empty when parse accepted the arguments. Otherwise it holds the status the program is to end
    // with, which the cases below expect to be kUsageStatus.
    std::optional<int> status;
    std::string error;
    std::optional<std::string> file, out, queue;
    bool pdf = false;
};

// Builds a new CommandLine for each call and ties its operand and options to the fields of a local
// Read, which parse then fills. The ties have to be made before parse runs, and `result` has to
// outlive it. An option left out of the arguments leaves its field at the default, so a case can
// tell "not given" from "given".
Read read(const std::vector<std::string_view>& arguments) {
    CommandLine command_line("tool",
                             "usage: tool FILE [--out FILE] [--queue QUEUE.json] [--pdf]\n");
    Read result;
    command_line.operand(result.file);
    command_line.value("--out", "FILE", result.out);
    command_line.value("--queue", "QUEUE.json", result.queue);
    command_line.flag("--pdf", result.pdf);
    ::testing::internal::CaptureStderr();
    // Runs between the two capture calls so that the problem and the usage text end up in `error`.
    // The capture must be ended by GetCapturedStderr before the next case starts one, since
    // GoogleTest allows a single stderr capture at a time.
    result.status = command_line.parse(arguments);
    result.error = ::testing::internal::GetCapturedStderr();
    return result;
}

using Opt = std::optional<std::string>;

// Runs each command line through read() and compares either the values or the message, never both.
// Rows with a problem leave file, out and queue empty because those fields are not compared after
// a refusal. In {"--out", "--", "x"} the "--" is not taken as the value of --out, so the answer is
// "--out needs a FILE" and "x" is never complained about.
TEST(CommandLine, ReadsWhatFitsAndNamesTheFirstProblem) {
    const struct {
        std::vector<std::string_view> arguments;
        Opt file, out, queue;
        bool pdf;
        std::string problem;  // "" when the command line fits
    } cases[] = {
        {{}, {}, {}, {}, false, ""},
        {{"a.docx", "--out", "b.docx", "--pdf"}, "a.docx", "b.docx", {}, true, ""},
        {{"--pdf", "--out=b.docx", "a.docx"}, "a.docx", "b.docx", {}, true, ""},
        {{"--pdf", "--pdf"}, {}, {}, {}, true, ""},
        // "-" is a value and an operand, never an option.
        {{"-", "--out", "-", "--queue", "-"}, "-", "-", "-", false, ""},
        // "--" ends the options, wherever they stand.
        {{"--out", "b.docx", "--", "--x.docx"}, "--x.docx", "b.docx", {}, false, ""},
        {{"--", "-"}, "-", {}, {}, false, ""},
        {{"--pdf", "--", "--pdf"}, "--pdf", {}, {}, true, ""},
        // A value that starts with "-" is given with "=".
        {{"--out=-x.docx"}, {}, "-x.docx", {}, false, ""},
        {{"a.docx", "--colour", "red"}, {}, {}, {}, false, "tool: unknown option --colour\n"},
        {{"--colour=red"}, {}, {}, {}, false, "tool: unknown option --colour=red\n"},
        {{"-x"}, {}, {}, {}, false, "tool: unknown option -x\n"},
        {{"-h"}, {}, {}, {}, false, "tool: unknown option -h\n"},
        {{"a.docx", "b.docx"}, {}, {}, {}, false, "tool: unexpected argument \"b.docx\"\n"},
        {{"a.docx", "--", "b.docx"}, {}, {}, {}, false, "tool: unexpected argument \"b.docx\"\n"},
        {{"a.docx", "--out"}, {}, {}, {}, false, "tool: --out needs a FILE\n"},
        {{"--queue", "--pdf"}, {}, {}, {}, false, "tool: --queue needs a QUEUE.json\n"},
        {{"--out", "--", "x"}, {}, {}, {}, false, "tool: --out needs a FILE\n"},
        {{"--out", "a", "--out", "b"}, {}, {}, {}, false, "tool: --out is given twice\n"},
        {{"--pdf=maybe"}, {}, {}, {}, false, "tool: "},
    };
    for (const auto& c : cases) {
        // The words joined with blanks, so that a failed expectation shows which command line it
        // was.
        std::string call;
        for (const auto word : c.arguments) {
            call += std::string(word) + ' ';
        }
        const Read result = read(c.arguments);
        if (c.problem.empty()) {
            EXPECT_EQ(result.status, std::nullopt) << call << result.error;
            EXPECT_EQ(result.error, "") << call;
            EXPECT_EQ(result.file, c.file) << call;
            EXPECT_EQ(result.out, c.out) << call;
            EXPECT_EQ(result.queue, c.queue) << call;
            EXPECT_EQ(result.pdf, c.pdf) << call;
        } else {
            EXPECT_EQ(result.status, kUsageStatus) << call;
            // Compares the beginning only, because the usage text follows the problem. The row for
            // "--pdf=maybe" gives just "tool: ", so it pins the refusal and the program's name but
            // leaves the wording open.
            EXPECT_TRUE(result.error.starts_with(c.problem)) << call << result.error;
            // The line break at the start of the expected ending makes sure that the problem
            // closes its own line before the usage begins.
            EXPECT_TRUE(
                result.error.ends_with("\nusage: tool FILE [--out FILE] [--queue "
                                       "QUEUE.json] [--pdf]\n"))
                << call << result.error;
        }
    }
}

// The word "--pdf" stands on both sides of "--": the first sets the flag, the second is gathered
// as a file. The six arguments therefore give four files, "a.json" and "-" from before the end of
// the options, then "--b.json" and "--pdf" from after it.
TEST(CommandLine, OperandsGatherInOrderWithThoseAfterTheEndLast) {
    CommandLine command_line("tool", "usage: tool [--request FILE...]\n");
    std::vector<std::string> files;
    bool pdf = false;
    command_line.operands(files);
    command_line.flag("--pdf", pdf);
    const std::vector<std::string_view> arguments = {"a.json", "--pdf",    "-",
                                                     "--",     "--b.json", "--pdf"};
    EXPECT_EQ(command_line.parse(arguments), std::nullopt);
    EXPECT_EQ(files, (std::vector<std::string>{"a.json", "-", "--b.json", "--pdf"}));
    EXPECT_TRUE(pdf);
    // given() is asked by the option's name and has to agree with the flag that parse set.
    EXPECT_TRUE(command_line.given("--pdf"));
}

// refuse() works without a parse before it and on a const object, so a program can report a
// problem it finds itself in the same form. It prints the message and returns the status, but does
// not end the process.
TEST(CommandLine, RefuseSaysTheProblemThenTheUsage) {
    const CommandLine command_line("docweave fill", "usage: docweave fill ...\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(command_line.refuse("TEMPLATE is required"), kUsageStatus);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "docweave fill: TEMPLATE is required\nusage: docweave fill ...\n");
}

// The name has to be exactly one dash. "./-" is thus the way to name a real file called "-", and a
// blank before the dash is enough to make it an ordinary path.
TEST(StandardStreams, OnlyADashNamesTheStandardStream) {
    EXPECT_TRUE(names_standard_stream("-"));
    for (const std::string_view path : {"", "--", "-.json", "./-", " -"}) {
        EXPECT_FALSE(names_standard_stream(path)) << path;
    }
}

// Standard output pointed at `path` while `write` runs, then back where it was.
template <typename Write>
auto with_standard_output_at(const char* path, Write write) {
    // Text still buffered from before belongs to the old standard output. Without these flushes it
    // would be written to `path` later, and with /dev/full it would be lost and counted as a
    // failure of `write`.
    std::cout.flush();
    std::fflush(stdout);
    // A second descriptor for the original output, the one thing that lets the dup2 after `write`
    // put it back.
    const int saved = ::dup(STDOUT_FILENO);
    const int target = ::open(path, O_WRONLY | O_CLOEXEC);
    EXPECT_GE(target, 0) << path;
    ::dup2(target, STDOUT_FILENO);
    ::close(target);
    // `write` has to flush what it prints itself: anything left in a buffer would come out after
    // the descriptor is restored, on the real output.
    const auto result = write();
    // A failed write leaves std::cout and stdout in an error state. Left in place, it would make
    // std::cout drop later output and carry one case's failure into the next.
    std::cout.clear();
    std::clearerr(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return result;
}

// /dev/full refuses every write with "No space left on device", and /dev/null accepts every write.
// A status of 0 becomes 1 when the output was lost, while a status that already tells of a
// failure, such as 2, is kept, though the message is still printed.
TEST(StandardStreams, FinishTellsOnceWhenStandardOutputLostWhatItWasGiven) {
    const struct {
        const char* path;
        int status;      // what the program says
        int finished;    // what finish_standard_output makes of it
        bool complains;  // a message on standard error
    } cases[] = {
        {"/dev/null", 0, 0, false},
        {"/dev/null", 3, 3, false},
        {"/dev/full", 0, 1, true},
        {"/dev/full", 2, 2, true},  // the first failure is the one the status tells
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        const auto [finished, again] = with_standard_output_at(c.path, [&] {
            std::cout << "a receipt's path";  // no line end: written at the flush
            // Called in a statement of its own because the order in which the arguments of
            // std::pair are evaluated is not fixed, and the second call must come after the first.
            const int first = finish_standard_output("tool", c.status);
            return std::pair(first, finish_standard_output("tool", 0));
        });
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(finished, c.finished) << c.path;
        EXPECT_EQ(again, 0) << c.path << ": a failure is told once";
        if (c.complains) {
            EXPECT_EQ(error, "tool: cannot write standard output: No space left on device\n");
        } else {
            EXPECT_EQ(error, "");
        }
    }
}

}  // namespace
}  // namespace kestrune
