// Document::output: the Word file, the PDF made by LibreOffice (through Leafpress), the removal
// of the Word file, the message, and what each failure leaves on disk.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <leafpress/leafpress.h>

#include "Docweave/docweave.h"
#include "common/pending_file.h"
#include "table_output_support.h"

namespace docweave {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::stdout_of;
using Files = std::vector<std::string>;

class OutputTest : public ::testing::Test {
  protected:
    void open(const std::string& save_path) {
        document.set_word_version_path("專利", testing::grid_template().string());
        document.run_version("專利", save_path);
    }
    std::string slash_folder() const { return folder.path().string() + "/"; }

    ScratchFolder folder;
    Docweave::Document document;
};

TEST_F(OutputTest, NewDocumentOwnsAnIdleConverter) {
    ASSERT_NE(document.leafpress, nullptr);
    EXPECT_EQ(document.leafpress->office_pid(), -1);
}

struct FlagCase {
    bool pdf;
    bool docx;
    Files left;  // the files in the output folder afterwards
};

void PrintTo(const FlagCase& c, std::ostream* out) {
    *out << "pdf=" << c.pdf << " docx=" << c.docx;
}

class OutputFlagsTest : public OutputTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(OutputFlagsTest, LeavesTheFilesTheFlagsAskForAndNamesThePdf) {
    const auto& c = GetParam();
    open(slash_folder());
    const auto printed = stdout_of([&] { document.output("收據001", c.pdf, c.docx); });

    EXPECT_EQ(printed, "[完成！] " + slash_folder() + "收據001.pdf\n");
    EXPECT_EQ(document.name, "收據001");
    EXPECT_EQ(folder.names(), c.left);
    if (c.docx) {
        EXPECT_NE(testing::saved_body_xml(folder.path() / "收據001.docx").find("專利摘要彙編"),
                  std::string::npos);
    }
    if (c.pdf) {
        EXPECT_NE(testing::pdf_text(folder.path() / "收據001.pdf", 1).find("專利摘要彙編"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(AllFourCombinations, OutputFlagsTest,
                         ::testing::Values(FlagCase{false, true, {"收據001.docx"}},
                                           FlagCase{true, true, {"收據001.docx", "收據001.pdf"}},
                                           FlagCase{true, false, {"收據001.pdf"}},
                                           FlagCase{false, false, {}}));

TEST_F(OutputTest, DrivePathIsMappedWhereWrittenAndPrintedAsGiven) {
    fs::create_directory(folder.path() / "Kestrune");
    ASSERT_EQ(setenv("KESTRUNE_DRIVE_C", folder.path().c_str(), 1), 0);
    open("C:/Kestrune/");
    const auto printed = stdout_of([&] { document.output("收據"); });
    unsetenv("KESTRUNE_DRIVE_C");

    EXPECT_EQ(printed, "[完成！] C:/Kestrune/收據.pdf\n");
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "Kestrune" / "收據.docx"));
}

TEST_F(OutputTest, FolderWithoutTrailingSeparatorIsGluedToTheName) {
    fs::create_directory(folder.path() / "out");
    open((folder.path() / "out").string());
    const auto printed = stdout_of([&] { document.output("收據"); });

    EXPECT_EQ(printed, "[完成！] " + slash_folder() + "out收據.pdf\n");
    EXPECT_EQ(folder.names(), (Files{"out", "out收據.docx"}));
    EXPECT_TRUE(fs::is_empty(folder.path() / "out"));
}

TEST_F(OutputTest, SecondOutputOverwritesWithTheDocumentAsItIsThen) {
    open(slash_folder());
    stdout_of([&] { document.output("收據"); });
    const auto first = testing::saved_body_xml(folder.path() / "收據.docx");
    stdout_of([&] { document._add_table({.PAPN = "TW 1"}); });
    stdout_of([&] { document.output("收據"); });
    const auto second = testing::saved_body_xml(folder.path() / "收據.docx");

    EXPECT_EQ(first.find("<w:tbl>"), std::string::npos);
    EXPECT_NE(second.find("<w:tbl>"), std::string::npos);
    EXPECT_EQ(folder.names(), Files{"收據.docx"});
}

// A caller that names and commits its files itself: open_version stores no output folder, and
// word_file_bytes is the document as it is then, written nowhere.
TEST_F(OutputTest, WordFileBytesAreTheDocumentAsItIsAndWriteNothing) {
    EXPECT_THROW(document.word_file_bytes(), DocweaveError);
    document.set_word_version_path("專利", testing::grid_template().string());
    document.open_version("專利");
    EXPECT_FALSE(document.save_path);
    EXPECT_EQ(document.version, "專利");
    const std::string before = document.word_file_bytes();
    stdout_of([&] { document._add_table({.PAPN = "TW 1"}); });
    const std::string after = document.word_file_bytes();
    EXPECT_TRUE(folder.names().empty());

    const auto body_of = [this](const std::string& name, const std::string& bytes) {
        std::ofstream(folder.path() / name, std::ios::binary) << bytes;
        return testing::saved_body_xml(folder.path() / name);
    };
    EXPECT_NE(body_of("before.docx", before).find("專利摘要彙編"), std::string::npos);
    EXPECT_EQ(body_of("before.docx", before).find("<w:tbl>"), std::string::npos);
    EXPECT_NE(body_of("after.docx", after).find("<w:tbl>"), std::string::npos);

    // An unregistered name says so and leaves the open document and the folder unset.
    EXPECT_EQ(stdout_of([&] { document.open_version("沒有"); }), "word的檔案格式名稱並沒有定義\n");
    EXPECT_EQ(document.version, "專利");
    EXPECT_FALSE(document.save_path);
}

TEST_F(OutputTest, WithoutAnOpenTemplateFailsBeforeWritingAnything) {
    // A name that is not registered sets the folder but opens nothing.
    const auto unregistered = stdout_of([&] { document.run_version("沒有", slash_folder()); });
    ASSERT_EQ(unregistered, "word的檔案格式名稱並沒有定義\n");

    ::testing::internal::CaptureStdout();
    EXPECT_THROW(document.output("收據", true, true), DocweaveError);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(document.name, "收據");
    EXPECT_EQ(folder.names(), Files{});
}

TEST_F(OutputTest, UnwritableFolderFailsWithoutConvertingOrPrinting) {
    open(slash_folder() + "missing/");
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(document.output("收據", true, false), DocweaveError);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(folder.names(), Files{});
    EXPECT_EQ(document.leafpress->office_pid(), -1);  // the converter was never started
}

TEST_F(OutputTest, ConverterFailureKeepsTheWordFileEvenWhenItWasToBeRemoved) {
    open(slash_folder());
    leafpress::Options no_office;  // its own office, which cannot start
    no_office.shared_service = false;
    no_office.helper = folder.path() / "no-such-office-helper";
    document.leafpress = std::make_shared<leafpress::Leafpress>(no_office);
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(document.output("收據", true, false), leafpress::ConversionError);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(folder.names(), Files{"收據.docx"});
}

// A caller that makes its PDF atomic itself hands the converter its own pending file: the PDF
// is in it when convert_to_pdf returns; a failed conversion leaves that file to the caller, who
// discards it, and nothing else in the folder.
TEST_F(OutputTest, ConvertsIntoTheCallersOwnPendingFile) {
    document.set_word_version_path("專利", testing::grid_template().string());
    document.open_version("專利");
    const fs::path docx = folder.path() / "專利.docx";
    std::ofstream(docx, std::ios::binary) << document.word_file_bytes();
    {
        kestrune::PendingFile pdf(folder.path() / "專利.pdf");
        document.convert_to_pdf(docx, pdf.descriptor());
        pdf.commit();
    }
    EXPECT_NE(testing::pdf_text(folder.path() / "專利.pdf").find("專利摘要彙編"),
              std::string::npos);
    EXPECT_EQ(folder.names(), (Files{"專利.docx", "專利.pdf"}));

    leafpress::Options no_office;  // its own office, which cannot start
    no_office.shared_service = false;
    no_office.helper = folder.path() / "no-such-office-helper";
    document.leafpress = std::make_shared<leafpress::Leafpress>(no_office);
    {
        kestrune::PendingFile pdf(folder.path() / "第二.pdf");
        EXPECT_THROW(document.convert_to_pdf(docx, pdf.descriptor()), leafpress::ConversionError);
    }
    EXPECT_EQ(folder.names(), (Files{"專利.docx", "專利.pdf"}));

    document.leafpress.reset();
    EXPECT_THROW(document.convert_to_pdf(docx, 0), DocweaveError);
}

// Every message of the engine goes to the sink the Document was made with, none to std::cout:
// an unknown template, a table without its grid style and with a picture that cannot be read,
// a picture execute_set cannot place, and the end of an output.
TEST(MessageSink, TakesEveryMessageAndStandardOutputNone) {
    ScratchFolder folder;
    const std::string out = folder.path().string() + "/";
    const std::string missing_picture = (folder.path() / "沒有.png").string();
    std::ostringstream messages;
    Docweave::Document document(messages);

    const auto printed = stdout_of([&] {
        document.run_version("沒有", out);
        document.set_word_version_path("專利", testing::no_grid_template().string());
        document.run_version("專利", out);
        document._add_table({.abstract = "摘要", .image_path = missing_picture});
        document.set("專利編號", "編號", {.image_path = missing_picture});
        document.execute_set();
        document.output("收據");
    });

    EXPECT_EQ(printed, "");
    const std::string text = messages.str();
    std::vector<std::string> lines;
    for (std::istringstream in(text); !in.eof();) {
        std::string line;
        if (std::getline(in, line)) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(lines[0], "word的檔案格式名稱並沒有定義");
    EXPECT_EQ(lines[1], "無法設定格線");
    EXPECT_NE(lines[2].find("沒有.png"), std::string::npos) << "why the picture cannot be read";
    EXPECT_EQ(lines[3], "插入圖片錯誤");
    EXPECT_EQ(lines[4].rfind("execute_set設定照片錯誤 --> ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "[完成！] " + out + "收據.pdf");
    EXPECT_EQ(folder.names(), Files{"收據.docx"});
}

}  // namespace
}  // namespace docweave
