// The command-line tool, run as a user would run it.
#include <gtest/gtest.h>

#include <fstream>

#include "common/testing/program_wrappers.h"
#include "docx_fixture.h"

namespace {

using docweave::testing::data_file;
using docweave::testing::ScratchFolder;
using kestrune::testing::run_program;

const std::string kTool = std::string(KESTRUNE_BIN_DIR) + "/docweave";

TEST(Tool, TextPrintsTheAcceptedTextOfEveryBodyParagraph) {
    // Stops at a non-zero status and shows the tool's own message, as comparing the output of a
    // failed run would tell little.
    const auto run = run_program({kTool, "text", data_file("libreoffice_features.docx").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each paragraph ends with a line feed, the last one too. A page break shows as $$$page$$$
    // within its paragraph.
    EXPECT_EQ(run.out,
              "Split 【買受人】 here\nKept inserted and gone\nBefore break$$$page$$$\nAfter break\n"
              "Visit the site now\nPage 2 of doc\nTabherenext line\nPicture: \n");
}

TEST(Tool, BadInputFailsWithTheReasonOnStandardError) {
    ScratchFolder dir;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool runs.
    std::ofstream(dir / "plain.docx") << "not a zip";
    const auto bad_file = run_program({kTool, "text", (dir / "plain.docx").string()});
    EXPECT_EQ(bad_file.status, 1);
    EXPECT_TRUE(bad_file.err.starts_with("docweave text: ")) << bad_file.err;
    EXPECT_NE(bad_file.err.find("plain.docx"), std::string::npos) << bad_file.err;
    // Status 2 marks a wrong command line, here a missing file name and an unknown verb; status 1
    // above marks a verb that ran and failed.
    EXPECT_EQ(run_program({kTool, "text"}).status, 2);
    EXPECT_EQ(run_program({kTool, "nonsense"}).status, 2);
    const auto help = run_program({kTool, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("docweave text FILE.docx"), std::string::npos) << help.out;
}

// The text is the result: when standard output cannot take it, the verb fails.
TEST(Tool, TextFailsWhenStandardOutputCannotTakeIt) {
    // The first test converts this same document with status 0, so the failure here comes from the
    // output alone.
    const auto run = run_program(kestrune::testing::with_full_standard_output(
        {kTool, "text", data_file("libreoffice_features.docx").string()}));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("docweave: cannot write standard output: ")) << run.err;
}

}  // namespace
