// The book's CSV read back by a real CSV reader (Python's csv module, which spreadsheets agree
// with on RFC 4180): the byte order mark, quotes, commas and line breaks in buyer names, and a
// total line that adds up.
#include "host/book/book_csv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/test_support.h"
#include "host/book/tests/book_rows.h"
#include "host/print/tests/book_journal.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
namespace chrono = std::chrono;
using kestrune::testing::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Rows = std::vector<std::vector<std::string>>;

BookEntry entry(const char* buyer, Outcome outcome, std::optional<long> total, int day = 5) {
    BookEntry made;
    made.buyer = buyer;
    made.buyer_number = "24536806";
    made.outcome = outcome;
    made.date = chrono::year{2026} / chrono::January / chrono::day{static_cast<unsigned>(day)};
    if (total) {
        made.total = mpz_class(*total);
    }
    if (has_receipt(outcome)) {
        made.number = "20260105-00" + std::to_string(day);
        made.pdf = fs::path("/srv/收據") / (made.number + "-x.pdf");
    }
    return made;
}

TEST(BookCsv, ReadsBackFieldForFieldWithATotalOfTheReceiptsThatStand) {
    const std::vector<BookEntry> entries = {
        entry("山河文具行, 台北店", Outcome::issued, 2730, 7),
        entry("他說\"好\"", Outcome::printed, -60, 6),
        entry("兩行\r\n的買受人", Outcome::print_failed, 1000, 5),
        entry("沒開成", Outcome::failed, 999999, 5),
        entry("被中斷", Outcome::interrupted, 5, 4),
        entry("總額不明", Outcome::issued, std::nullopt, 3),
        entry("打錯價格", Outcome::voided, 2000000000, 2),
    };
    std::vector<const BookEntry*> rows;
    for (const BookEntry& e : entries) {
        rows.push_back(&e);
    }
    ScratchFolder temp;
    write_book_csv(temp / "一月.csv", rows);

    const Rows csv = testing::csv_rows(temp / "一月.csv");
    ASSERT_EQ(csv.size(), 9u);
    EXPECT_THAT(csv[0], ElementsAre("日期", "號碼", "買受人", "統一編號", "總額", "狀態", "PDF"));
    EXPECT_THAT(csv[1], ElementsAre("2026-01-07", "20260105-007", "山河文具行, 台北店", "24536806",
                                    "2730", "已開立", "/srv/收據/20260105-007-x.pdf"));
    EXPECT_EQ(csv[2][2], "他說\"好\"");
    EXPECT_EQ(csv[2][4], "-60");
    EXPECT_EQ(csv[3][2], "兩行\r\n的買受人");
    EXPECT_EQ(csv[3][5], "列印失敗");
    EXPECT_THAT(csv[4],
                ElementsAre("2026-01-05", "", "沒開成", "24536806", "999999", "開立失敗", ""));
    EXPECT_EQ(csv[5][5], "已中斷");
    EXPECT_EQ(csv[6][4], "");
    // A voided receipt is listed with its number and total, and left out of the sum.
    EXPECT_THAT(csv[7], ElementsAre("2026-01-02", "20260105-002", "打錯價格", "24536806",
                                    "2000000000", "作廢", "/srv/收據/20260105-002-x.pdf"));
    // The total adds up the receipts that stand: issued, printed, print failed.
    long sum = 0;
    for (std::size_t i = 1; i + 1 < csv.size(); ++i) {
        const std::string& outcome = csv[i][5];
        if ((outcome == "已開立" || outcome == "已列印" || outcome == "列印失敗") &&
            !csv[i][4].empty()) {
            sum += std::stol(csv[i][4]);
        }
    }
    EXPECT_THAT(csv[8], ElementsAre("合計", "", "", "", std::to_string(sum),
                                    "已開立 4 張，作廢 1 張不計", ""));
    EXPECT_EQ(sum, 2730 - 60 + 1000);
}

// Totals past 64 bits, and 64-bit totals whose sum passes it, add up exactly from the journal to
// the CSV's total line.
TEST(BookCsv, HugeTotalsAddUpExactlyFromTheJournal) {
    ScratchFolder folder;
    const std::vector<mpz_class> totals = {
        mpz_class("9223372036854775807"), mpz_class("9223372036854775807"),
        mpz_class("99999999999999999999"), mpz_class("-18446744073709551616"), mpz_class(1)};
    mpz_class sum = 0;
    for (std::size_t i = 0; i < totals.size(); ++i) {
        testing::journal_receipt_lines(folder.path(), "大客戶", testing::january(5), totals[i],
                                       static_cast<int>(i + 1));
        sum += totals[i];
    }
    const std::vector<BookEntry> book = read_receipt_book(folder.path(), [](const std::string&) {});
    ASSERT_EQ(book.size(), totals.size());
    std::vector<const BookEntry*> rows;
    for (const BookEntry& entry : book) {
        rows.push_back(&entry);
    }
    write_book_csv(folder / "一月.csv", rows);
    const Rows csv = testing::csv_rows(folder / "一月.csv");
    ASSERT_EQ(csv.size(), totals.size() + 2);
    EXPECT_EQ(csv.back()[4], sum.get_str());
    EXPECT_EQ(sum.get_str(), "99999999999999999998");
    EXPECT_EQ(csv.back()[5], "已開立 5 張");
}

// A buyer a spreadsheet would run as a formula is read back as text behind a single quote, in
// the file as in what a CSV reader returns; the amount beside it, a negative one too, stays the
// number it is.
TEST(BookCsv, TextThatAFormulaWouldStartIsQuotedAndAmountsAreNot) {
    const struct {
        const char* buyer;
        const char* field;  // as the CSV reader returns it
        const char* raw;    // the line's bytes from the buyer on
    } cases[] = {
        {"=1+2", "'=1+2", ",'=1+2,24536806,-60,"},
        {"+1", "'+1", ",'+1,24536806,-60,"},
        {"-1", "'-1", ",'-1,24536806,-60,"},
        {"@A1", "'@A1", ",'@A1,24536806,-60,"},
        {"\t=1", "'\t=1", ",'\t=1,24536806,-60,"},
        {"\r=1", "'\r=1", ",\"'\r=1\",24536806,-60,"},
        {"=HYPERLINK(\"x\",\"y\")", "'=HYPERLINK(\"x\",\"y\")",
         ",\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\",24536806,-60,"},
        {"山河文具行", "山河文具行", ",山河文具行,24536806,-60,"},
        {"a=1", "a=1", ",a=1,24536806,-60,"},
    };
    std::vector<BookEntry> entries;
    for (const auto& c : cases) {
        entries.push_back(entry(c.buyer, Outcome::issued, -60));
    }
    ScratchFolder temp;
    write_book_csv(temp / "一月.csv", testing::rows_of(entries));

    const std::string raw = kestrune::testing::read_file(temp / "一月.csv");
    const Rows csv = testing::csv_rows(temp / "一月.csv");
    ASSERT_EQ(csv.size(), std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].field);
        EXPECT_EQ(csv[i + 1][2], cases[i].field);
        EXPECT_EQ(csv[i + 1][4], "-60");
        EXPECT_THAT(raw, HasSubstr(cases[i].raw));
    }
    EXPECT_EQ(csv.back()[4], std::to_string(-60 * static_cast<long>(std::size(cases))));
}

TEST(BookCsv, NoRowsIsAHeaderAndAZeroTotal) {
    EXPECT_EQ(book_csv({}),
              "\xEF\xBB\xBF日期,號碼,買受人,統一編號,總額,狀態,PDF\r\n合計,,,,0,已開立 0 張,\r\n");
}

TEST(BookCsv, AFileThatCannotBeWrittenLeavesNothingBehind) {
    ScratchFolder temp;
    EXPECT_THROW(write_book_csv(temp / "沒有的資料夾/一月.csv", {}), std::system_error);
    EXPECT_TRUE(temp.names().empty());
}

}  // namespace
}  // namespace kestrune::receipt
