// The tool's verbs that write through Document::output: `docweave table` (one abstract table
// appended to a copy of a document) and `docweave fill --pdf`.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table_output_support.h"

namespace docweave {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::run_program;
using testing::ScratchFolder;
using Files = std::vector<std::string>;

// The tests run the built program itself, so it has to be in this folder before they start.
const std::string kTool = std::string(KESTRUNE_BIN_DIR) + "/docweave";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an exception.
std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test works on its own copy of the template and keeps the bytes from before the run, so that
// a change to the source shows.
class TableVerbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(testing::grid_template(), source);
        original = bytes_of(source);
    }
    // Puts the program, the verb and the source before the options: {"--rows", "3"} runs `docweave
    // table <source> --rows 3`.
    ProgramResult table(std::vector<std::string> options) {
        std::vector<std::string> argv = {kTool, "table", source.string()};
        argv.insert(argv.end(), options.begin(), options.end());
        return run_program(argv);
    }

    // Must stay declared before `source`, whose initializer uses it; members are initialized in
    // order of declaration.
    ScratchFolder folder;
    fs::path source = folder.path() / "彙編.docx";
    std::string original;
};

TEST_F(TableVerbTest, WritesTheTableToOutAndLeavesTheSourceAlone) {
    const auto out = folder.path() / "結果.docx";
    const auto result = table({"--abstract", "第一行\n第二行", "--papn", "TW I654321", "--title",
                               "收據系統", "--out", out.string()});

    ASSERT_EQ(result.status, 0) << result.err;
    // It names what it wrote: the Word file alone, no PDF.
    EXPECT_EQ(result.out, "[完成！] " + out.string() + "\n");
    EXPECT_EQ(bytes_of(source), original);
    // The comparison also fails on a leftover temporary file. Order counts here, and the expected
    // names stand in byte order.
    EXPECT_EQ(folder.names(), (Files{"彙編.docx", "結果.docx"}));
    const auto body = testing::saved_body_xml(out);
    // The two lines of the abstract are looked for one by one, as the markup may break between
    // them. The labels 專利編號 and 摘要： were not passed in, so they must come from the table itself.
    for (const char* text : {"專利編號", "TW I654321", "收據系統", "摘要：", "第一行", "第二行"}) {
        EXPECT_NE(body.find(text), std::string::npos) << text;
    }
    EXPECT_NE(body.find("<w:br w:type=\"page\"/>"), std::string::npos);
}

TEST_F(TableVerbTest, PdfFlagAlsoWritesThePdfBesideIt) {
    const auto picture = folder.path() / "圖.png";
    testing::write_png(picture, 400, 300);
    const auto result =
        table({"--abstract", "摘要內容", "--papn", "TW 7", "--title", "標題", "--image",
               picture.string(), "--pdf", "--out", (folder.path() / "結果.docx").string()});

    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder.names(), (Files{"圖.png", "彙編.docx", "結果.docx", "結果.pdf"}));
    EXPECT_NE(testing::saved_body_xml(folder.path() / "結果.docx").find("<w:drawing>"),
              std::string::npos);
    const auto text = testing::pdf_text(folder.path() / "結果.pdf", 1);
    for (const char* expected : {"專利名稱", "TW 7", "摘要內容"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    }
}

// In the rows below, status 2 goes with a command line that cannot be understood and status 1 with
// a value that is refused.
struct BadCall {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    std::vector<std::string> options;  // after DOC; "OUT" stands for the output path
    int status;
    const char* error;  // a piece of standard error
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of BadCall.
void PrintTo(const BadCall& c, std::ostream* out) {
    *out << c.label;
}

class TableVerbBadCallTest : public TableVerbTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(TableVerbBadCallTest, FailsClearlyAndWritesNothing) {
    auto options = GetParam().options;
    // The parameters are built before the fixture has its folder, so the real path can only be put
    // in here.
    for (auto& word : options) {
        if (word == "OUT") {
            word = (folder.path() / "結果.docx").string();
        }
    }
    const auto result = table(options);

    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_NE(result.err.find(GetParam().error), std::string::npos) << result.err;
    EXPECT_EQ(folder.names(), Files{"彙編.docx"});
    EXPECT_EQ(bytes_of(source), original);
}

// Each row has one thing wrong, so the message can be tied to it: three_rows gives a good output
// path and 3 rows, one below the least of 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableVerbBadCallTest,
    ::testing::Values(
        BadCall{"no_out", {"--papn", "1"}, 2, "usage: docweave table"},
        BadCall{"option_without_value", {"--out", "OUT", "--title"}, 2, "--title needs a value"},
        BadCall{
            "unknown_option", {"--out", "OUT", "--colour", "red"}, 2, "unknown option --colour"},
        BadCall{"out_not_docx", {"--out", "結果.pdf"}, 1, "--out must name a .docx file"},
        BadCall{"rows_not_a_number", {"--rows", "四", "--out", "OUT"}, 1, "--rows needs a whole"},
        BadCall{"three_rows", {"--rows", "3", "--out", "OUT"}, 1, "at least 4 rows"},
        BadCall{"two_columns", {"--cols", "2", "--out", "OUT"}, 1, "3 columns"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FillVerbTest, PdfFlagWritesTheFilledDocumentAndItsPdf) {
    ScratchFolder folder;
    // The stream is a temporary that closes at the end of this statement, so the queue is complete
    // on disk before the program reads it.
    std::ofstream(folder.path() / "queue.json") << R"([{"old": "摘要彙編", "new": "收據彙編"}])";
    const auto out = folder.path() / "填好.docx";
    const auto result =
        run_program({kTool, "fill", testing::grid_template().string(), "--queue",
                     (folder.path() / "queue.json").string(), "--out", out.string(), "--pdf"});

    ASSERT_EQ(result.status, 0) << result.err;
    // With --pdf the message names the PDF, not the Word file given to --out.
    EXPECT_EQ(result.out, "[完成！] " + (folder.path() / "填好.pdf").string() + "\n");
    EXPECT_EQ(folder.names(), (Files{"queue.json", "填好.docx", "填好.pdf"}));
    // The template's 專利摘要彙編 with 摘要彙編 replaced by 收據彙編 reads 專利收據彙編, so finding it shows that the
    // PDF was made from the filled document.
    EXPECT_NE(testing::pdf_text(folder.path() / "填好.pdf", 1).find("專利收據彙編"),
              std::string::npos);
}

}  // namespace
}  // namespace docweave
