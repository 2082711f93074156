/*
 * Checks how a receipt file gets its name: a cleaned buyer is reduced to a part that a file name
 * can hold, and the folder's listing decides the day's next number. The base name joins date,
 * number and buyer part, and the .docx and .pdf of one receipt share it. The files themselves are
 * the counter, so a number is taken once a receipt file bearing it is in the folder.
 */
#include "host/receipt/receipt_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "common/testing/test_support.h"
#include "host/receipt/receipt_text.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;

constexpr auto kDay = std::chrono::year{2025} / 1 / 4;

struct NameCase {
    const char* name;
    std::string buyer;
    std::string part;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class FileNamePart : public ::testing::TestWithParam<NameCase> {};

// A buyer from a request, cleaned where it is read (clean_text), as its file name part.
TEST_P(FileNamePart, IsSafeOnceCleaned) {
    EXPECT_EQ(file_name_part(clean_text(GetParam().buyer)), GetParam().part);
}

// A run of dots becomes one underscore before the ends are trimmed, so "../../etc/passwd" gives
// four, for two runs and two slashes. A single dot stays inside the name and is dropped at the
// ends. Left in, the direction override would make "fdp.exe" display as "exe.pdf".
INSTANTIATE_TEST_SUITE_P(
    Buyers, FileNamePart,
    ::testing::Values(
        NameCase{"plain", "王小明", "王小明"},
        NameCase{"company_with_blanks", "  好 好  股份有限公司 ", "好 好 股份有限公司"},
        NameCase{"separators", "a/b\\c", "a_b_c"},
        NameCase{"windows_refused", "A:B*C?\"<>|", "A_B_C_____"},
        NameCase{"parent_folder", "../../etc/passwd", "____etc_passwd"},
        NameCase{"dots_inside", "A.B..C...D", "A.B_C_D"},
        NameCase{"hidden_and_trailing_dots", " .hidden. ", "hidden"},
        NameCase{"controls",
                 std::string("a\x01\tb\n\x7f"
                             "c"),
                 "abc"},
        NameCase{"not_for_xml", "a\uFFFEb\uFFFFc", "abc"},
        NameCase{"bidi_overrides",
                 "王\u202Efdp.exe\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069", "王fdp.exe"},
        NameCase{"only_dots", "...", "_"}, NameCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileNamePart, KeepsFortyWholeCharacters) {
    std::string buyer;
    for (int i = 0; i < 100; ++i) {
        buyer += "龍";
    }
    // Each 龍 takes three bytes in UTF-8, so a limit counted in bytes could cut one in half; the 40
    // kept here are 120 bytes.
    const std::string part = file_name_part(decode_utf8(buyer));
    EXPECT_EQ(decode_utf8(part), std::u32string(40, U'龍'));
}

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

TEST(NextReceiptFiles, NumbersReceiptsOfADayInTurn) {
    ScratchFolder temp;
    const ReceiptFiles first = next_receipt_files(temp.path(), kDay, U"王小明");
    EXPECT_EQ(first.base_name, "20250104-001-王小明");
    EXPECT_EQ(first.docx(), temp / "20250104-001-王小明.docx");
    EXPECT_EQ(first.pdf(), temp / "20250104-001-王小明.pdf");
    // Empty files are enough, as the number is read from the name.
    write(first.docx(), "");
    write(first.pdf(), "");
    EXPECT_EQ(next_receipt_files(temp.path(), kDay, U"王小明").base_name, "20250104-002-王小明");
    // Another day starts again at 001, and an empty buyer leaves no trailing dash.
    EXPECT_EQ(next_receipt_files(temp.path(), std::chrono::year{2025} / 1 / 5, U"").base_name,
              "20250105-001");
}

TEST(NextReceiptFiles, ContinuesAfterTheHighestNumberAnyFileOfTheDayHolds) {
    ScratchFolder temp;
    write(temp / "20250104-007-李四.pdf", "earlier receipt");
    write(temp / "20250104-008-王小明.docx", "a receipt whose PDF is gone");
    // Counting this file or the dot-named leftover would give 051 or 052.
    write(temp / "20250105-050-王小明.pdf", "another day");
    write(temp / ".20250104-051-王小明.pdf.0123456789abcdef.tmp", "a leftover, not a receipt");
    // 008 is taken by a lone .docx, so 009.
    EXPECT_EQ(next_receipt_files(temp.path(), kDay, U"王小明").base_name, "20250104-009-王小明");
}

TEST(NextReceiptFiles, FailsWhenTheFolderCannotBeRead) {
    ScratchFolder temp;
    write(temp / "a-file", "");
    // An answer of 001 for a folder that cannot be listed might repeat a number already used.
    EXPECT_THROW(next_receipt_files(temp / "a-file", kDay, U"甲"), fs::filesystem_error);
}

TEST(ReceiptFileName, IsRecognisedByItsDateAndNumber) {
    // The number may run past three digits but not be 000, and the date needs all eight digits.
    const struct {
        const char* name;
        bool receipt;
    } cases[] = {
        {"20250104-001-王小明.pdf", true},
        {"20250104-001.docx", true},
        {"20250104-1234-a-b.docx", true},
        {"20250104-001-王小明.txt", false},
        {"2025014-001-王小明.pdf", false},
        {"20250104-王小明.pdf", false},
        {"20250104-000.pdf", false},
        {"receipt-journal.jsonl", false},
        {".20250104-001.pdf.0123456789abcdef.tmp", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_receipt_file_name(c.name), c.receipt) << c.name;
    }
}

}  // namespace
}  // namespace kestrune::receipt
