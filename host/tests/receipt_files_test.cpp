/*
 * Checks how a buyer's name becomes part of a file name and how a day's receipt numbers are
 * reserved on disk. The name tests are plain text in, text out. The reservation tests each work in
 * a scratch folder of their own, where the files already present decide the next number. A
 * reservation creates its .docx and .pdf at once and deletes them when it dies, unless keep() was
 * called first.
 */
#include "host/receipt_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "common/testing/test_support.h"
#include "host/utf8_text.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;

// Gives the prefix 20250104 in the names expected below.
constexpr auto kDay = std::chrono::year{2025} / 1 / 4;

struct NameCase {
    const char* name;
    std::string buyer;
    std::string part;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase; a failing case then shows its name instead of raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class FileNamePart : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNamePart, IsSafe) {
    EXPECT_EQ(file_name_part(GetParam().buyer), GetParam().part);
}

// A run of two or more dots becomes one underscore while a single inner dot stays:
// "../../etc/passwd" gives "_", "_", "_", "_", then "etc_passwd". Control characters are dropped,
// not replaced. The literal in that case is split because "\x7fc" would be read as one longer hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Buyers, FileNamePart,
    ::testing::Values(NameCase{"plain", "王小明", "王小明"},
                      NameCase{"company_with_blanks", "  好 好  股份有限公司 ",
                               "好 好 股份有限公司"},
                      NameCase{"separators", "a/b\\c", "a_b_c"},
                      NameCase{"windows_refused", "A:B*C?\"<>|", "A_B_C_____"},
                      NameCase{"parent_folder", "../../etc/passwd", "____etc_passwd"},
                      NameCase{"dots_inside", "A.B..C...D", "A.B_C_D"},
                      NameCase{"hidden_and_trailing_dots", " .hidden. ", "hidden"},
                      NameCase{"controls",
                               std::string("a\x01\tb\n\x7f"
                                           "c"),
                               "abc"},
                      NameCase{"only_dots", "...", "_"}, NameCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit counts characters, not bytes: 100 ideographs of three bytes each are cut to 40, which
// is 120 bytes, and none is split.
TEST(FileNamePart, KeepsFortyWholeCharacters) {
    std::string buyer;
    for (int i = 0; i < 100; ++i) {
        buyer += "龍";
    }
    const std::string part = file_name_part(buyer);
    EXPECT_EQ(decode_utf8(part), std::u32string(40, U'龍'));
}

// A file that cannot be opened reads as "", so comparing with a non-empty text also catches a
// deleted file.
std::string read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// step looks at it.
void write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

TEST(ReservedReceiptFiles, NumbersReceiptsOfADayInTurn) {
    ScratchFolder temp;
    const fs::path folder = temp / "收據/子資料夾";  // created on the way
    ReservedReceiptFiles first = ReservedReceiptFiles::reserve(folder, kDay, "王小明");
    first.keep();
    ReservedReceiptFiles second = ReservedReceiptFiles::reserve(folder, kDay, "王小明");
    second.keep();
    // Another day starts again at 001, and an empty buyer leaves no trailing dash.
    ReservedReceiptFiles other_day =
        ReservedReceiptFiles::reserve(folder, std::chrono::year{2025} / 1 / 5, "");
    other_day.keep();
    EXPECT_EQ(first.base_name(), "20250104-001-王小明");
    EXPECT_EQ(second.base_name(), "20250104-002-王小明");
    EXPECT_EQ(other_day.base_name(), "20250105-001");
    EXPECT_EQ(second.docx(), folder / "20250104-002-王小明.docx");
    EXPECT_TRUE(fs::exists(second.docx()));
    EXPECT_TRUE(fs::exists(second.pdf()));
}

TEST(ReservedReceiptFiles, ContinuesAfterTheHighestNumberAndOverwritesNothing) {
    ScratchFolder temp;
    write(temp / "20250104-007-李四.pdf", "earlier receipt");
    write(temp / "20250104-008-王小明.docx", "a receipt whose PDF is gone");
    // A higher number on another day must not count, or the result would be 051.
    write(temp / "20250105-050-王小明.pdf", "another day");
    ReservedReceiptFiles files = ReservedReceiptFiles::reserve(temp.path(), kDay, "王小明");
    // 008 is taken by a lone .docx, so 009.
    EXPECT_EQ(files.base_name(), "20250104-009-王小明");
    EXPECT_EQ(read(temp / "20250104-008-王小明.docx"), "a receipt whose PDF is gone");
    EXPECT_EQ(read(temp / "20250104-007-李四.pdf"), "earlier receipt");
}

TEST(ReservedReceiptFiles, SkipsANameTakenByAPdfAlone) {
    ScratchFolder temp;
    // The scan finds 001 taken; a PDF of 002 appears as if written meanwhile by another program.
    write(temp / "20250104-001-x.docx", "");
    // Either file of a pair makes its number unusable, so 002 is passed over although its .docx
    // name is free.
    write(temp / "20250104-002-王小明.pdf", "someone else's");
    ReservedReceiptFiles files = ReservedReceiptFiles::reserve(temp.path(), kDay, "王小明");
    EXPECT_EQ(files.base_name(), "20250104-003-王小明");
    EXPECT_EQ(read(temp / "20250104-002-王小明.pdf"), "someone else's");
}

TEST(ReservedReceiptFiles, RemovesItsFilesUnlessKept) {
    ScratchFolder temp;
    fs::path docx, pdf;
    {
        ReservedReceiptFiles files = ReservedReceiptFiles::reserve(temp.path(), kDay, "甲");
        // The paths are copied now because the object is moved from below.
        docx = files.docx();
        pdf = files.pdf();
        ReservedReceiptFiles moved = std::move(files);
        // The move hands the files over without deleting them; only the end of the block, with no
        // keep(), does.
        EXPECT_TRUE(fs::exists(docx));
    }
    EXPECT_FALSE(fs::exists(docx));
    EXPECT_FALSE(fs::exists(pdf));
}

// A regular file stands where a parent folder is needed, so creating the folder fails and the
// error reaches the caller.
TEST(ReservedReceiptFiles, FailsWhenTheFolderCannotBeMade) {
    ScratchFolder temp;
    write(temp / "a-file", "");
    EXPECT_THROW(ReservedReceiptFiles::reserve(temp / "a-file/sub", kDay, "甲"),
                 fs::filesystem_error);
}

}  // namespace
}  // namespace kestrune::receipt
