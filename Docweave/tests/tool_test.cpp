// The command-line tool, run as a user would run it.
#include <gtest/gtest.h>

#include <fstream>

#include "docx_fixture.h"

namespace {

using docweave::testing::data_file;
using docweave::testing::run_command;
using docweave::testing::TempDir;

const std::string kTool = std::string(KESTRUNE_BIN_DIR) + "/docweave";

TEST(Tool, TextPrintsTheAcceptedTextOfEveryBodyParagraph) {
    std::string out;
    ASSERT_EQ(run_command(kTool + " text '" + data_file("libreoffice_features.docx").string() + "'",
                          &out),
              0);
    EXPECT_EQ(out,
              "Split 【買受人】 here\nKept inserted and gone\nBefore break$$$page$$$\nAfter break\n"
              "Visit the site now\nPage 2 of doc\nTabherenext line\nPicture: \n");
}

TEST(Tool, BadInputFailsWithTheReasonOnStandardError) {
    TempDir dir;
    std::ofstream(dir / "plain.docx") << "not a zip";
    std::string out;
    EXPECT_EQ(run_command(kTool + " text '" + (dir / "plain.docx").string() + "' 2>&1", &out), 1);
    EXPECT_TRUE(out.starts_with("docweave text: ")) << out;
    EXPECT_NE(out.find("plain.docx"), std::string::npos) << out;
    EXPECT_EQ(run_command(kTool + " text 2>/dev/null"), 2);
    EXPECT_EQ(run_command(kTool + " nonsense 2>/dev/null"), 2);
    EXPECT_EQ(run_command(kTool + " --help", &out), 0);
    EXPECT_NE(out.find("docweave text FILE.docx"), std::string::npos) << out;
}

}  // namespace
