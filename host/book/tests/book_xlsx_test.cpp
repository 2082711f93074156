// The book's Excel workbook read back by Debian's openpyxl: typed cells (dates, numbers with a
// thousands format, 統一編號 as text with its leading zero), a frozen header, voided rows struck
// through and out of the total, a total formula whose stored value is right, amounts past a
// spreadsheet's 15 digits kept exact, and a failed save that leaves the old file.
#include "host/book/book_xlsx.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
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
using ::testing::HasSubstr;
using Json = nlohmann::json;

BookEntry entry(const char* buyer, Outcome outcome, std::optional<mpz_class> total, int day,
                const char* buyer_number = "24536806") {
    BookEntry made;
    made.buyer = buyer;
    made.buyer_number = buyer_number;
    made.outcome = outcome;
    made.date = chrono::year{2026} / chrono::January / chrono::day{static_cast<unsigned>(day)};
    made.total = std::move(total);
    if (has_receipt(outcome) || outcome == Outcome::voided) {
        made.number = "202601" + std::to_string(day + 10) + "-001";
        made.pdf = "/srv/收據/" + made.number + "-x.pdf";
    }
    return made;
}

// The sheet of the workbook written from `entries`.
Json written_sheet(const std::vector<BookEntry>& entries) {
    ScratchFolder temp;
    write_book_xlsx(temp / "一月.xlsx", testing::rows_of(entries));
    return testing::xlsx_sheet(temp / "一月.xlsx");
}

TEST(BookXlsx, ReadsBackTypedCellsAndATotalThatLeavesVoidedAndFailedRowsOut) {
    std::vector<BookEntry> entries = {
        entry("山河文具行", Outcome::issued, mpz_class(2730), 7, "01234567"),
        entry("=1+1", Outcome::printed, mpz_class(-60), 6),
        entry("打錯價格的", Outcome::voided, mpz_class(1000000), 6),
        entry("海角書局", Outcome::print_failed, mpz_class(1234567), 5),
        entry("沒開成", Outcome::failed, mpz_class(999), 5),
        entry("被中斷", Outcome::interrupted, mpz_class(5), 4),
        entry("總額不明", Outcome::issued, std::nullopt, 3),
    };
    entries[2].void_reason = "單價打錯";
    entries[4].reason = "the office stopped";
    const Json sheet = written_sheet(entries);
    const Json& cells = sheet["cells"];

    EXPECT_EQ(sheet["sheet"], "收據簿");
    EXPECT_EQ(sheet["freeze"], "A2");
    EXPECT_EQ(sheet["rows"], 9);
    const std::vector<std::string> headers = {"日期", "號碼", "買受人", "統一編號",
                                              "總額", "狀態", "原因",   "PDF"};
    for (std::size_t column = 0; column < headers.size(); ++column) {
        EXPECT_EQ(cells[std::string(1, char('A' + column)) + "1"]["value"], headers[column]);
    }

    // A receipt that stands: each cell of its own type.
    EXPECT_EQ(cells["A2"]["type"], "d");
    EXPECT_EQ(cells["A2"]["value"], "2026-01-07T00:00:00");
    EXPECT_EQ(cells["A2"]["format"], "yyyy-mm-dd");
    EXPECT_EQ(cells["B2"]["type"], "s");
    EXPECT_EQ(cells["B2"]["value"], "20260117-001");
    EXPECT_EQ(cells["D2"]["type"], "s");
    EXPECT_EQ(cells["D2"]["value"], "01234567");
    EXPECT_EQ(cells["E2"]["type"], "n");
    EXPECT_EQ(cells["E2"]["value"], 2730);
    EXPECT_EQ(cells["E2"]["format"], "#,##0");
    EXPECT_EQ(cells["F2"]["value"], "已開立");
    EXPECT_EQ(cells["H2"]["value"], "/srv/收據/20260117-001-x.pdf");
    EXPECT_FALSE(cells["A2"]["strike"]);
    // A buyer that looks like a formula stays text.
    EXPECT_EQ(cells["C3"]["type"], "s");
    EXPECT_EQ(cells["C3"]["value"], "=1+1");
    EXPECT_EQ(cells["E3"]["value"], -60);

    // The voided receipt: listed, marked 作廢 with its reason, struck through.
    EXPECT_EQ(cells["F4"]["value"], "作廢");
    EXPECT_EQ(cells["G4"]["value"], "單價打錯");
    EXPECT_EQ(cells["E4"]["value"], 1000000);
    for (const char* cell : {"A4", "B4", "C4", "D4", "E4", "F4"}) {
        EXPECT_TRUE(cells[cell]["strike"]) << cell;
    }
    EXPECT_EQ(cells["G6"]["value"], "the office stopped");
    EXPECT_EQ(cells["F6"]["value"], "開立失敗");
    EXPECT_FALSE(cells.contains("E8")) << "an unknown total is an empty cell";

    // The total: formulas over the rows, stored with their values.
    EXPECT_EQ(cells["A9"]["value"], "合計");
    EXPECT_EQ(cells["E9"]["type"], "f");
    const std::string sum = cells["E9"]["value"];
    EXPECT_THAT(sum, ::testing::StartsWith("=SUMIFS(E2:E8,F2:F8,\"<>"));
    for (const char* left_out : {"作廢", "開立失敗", "已中斷", "開立中"}) {
        EXPECT_THAT(sum, HasSubstr(std::string("\"<>") + left_out + "\"")) << left_out;
    }
    EXPECT_EQ(cells["E9"]["cached"], 2730 - 60 + 1234567);
    EXPECT_EQ(cells["E9"]["format"], "#,##0");
    EXPECT_EQ(cells["F9"]["type"], "f");
    EXPECT_THAT(cells["F9"]["value"].get<std::string>(), HasSubstr("COUNTIFS(F2:F8,"));
    EXPECT_EQ(cells["F9"]["cached"], "已開立 4 張");
}

// Text from the journal is never a formula in the workbook, whatever it starts with: each buyer
// and each void reason is a string cell holding exactly what was typed. (A CR is stored as
// OOXML's escape _x000D_, which spreadsheets read back as CR and openpyxl leaves as it is.)
TEST(BookXlsx, TextThatLooksLikeAFormulaIsAStringCell) {
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {{"=1+2", "=1+2"},
                 {"+1", "+1"},
                 {"-1", "-1"},
                 {"@A1", "@A1"},
                 {"\t=1", "\t=1"},
                 {"\r=1", "_x000D_=1"},
                 {"山河文具行", "山河文具行"}};
    std::vector<BookEntry> entries;
    for (const auto& c : cases) {
        entries.push_back(entry(c.text, Outcome::voided, mpz_class(-60), 5));
        entries.back().void_reason = c.text;
    }
    const Json sheet = written_sheet(entries);
    const Json& cells = sheet["cells"];
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string row = std::to_string(i + 2);
        for (const std::string column : {"C", "G"}) {
            SCOPED_TRACE(column + row + ": " + cases[i].text);
            EXPECT_EQ(cells[column + row]["type"], "s");
            EXPECT_EQ(cells[column + row]["value"], cases[i].stored);
        }
        EXPECT_EQ(cells["E" + row]["value"], -60);
    }
}

// A spreadsheet keeps 15 digits of a number: larger amounts are written as their exact digits,
// and when one of them counts, so is the total (a formula would skip it and show a wrong sum).
TEST(BookXlsx, AmountsPastFifteenDigitsStayExactAndTheTotalWithThem) {
    struct Case {
        const char* what;
        std::vector<BookEntry> entries;
        const char* total_type;
        Json total;
    };
    const mpz_class huge("12345678901234567890");
    const mpz_class largest_number("999999999999999");
    const std::vector<Case> cases = {
        {"a huge receipt counts",
         {entry("大客戶", Outcome::issued, huge, 5), entry("小客戶", Outcome::issued, 100, 4)},
         "s",
         "12345678901234567990"},
        {"a huge receipt voided",
         {entry("大客戶", Outcome::voided, huge, 5), entry("小客戶", Outcome::issued, 100, 4)},
         "f",
         100},
        {"the largest number and a sum past it",
         {entry("大客戶", Outcome::issued, largest_number, 5),
          entry("小客戶", Outcome::issued, 1, 4)},
         "s",
         "1000000000000000"},
        {"the largest number",
         {entry("大客戶", Outcome::issued, largest_number, 5)},
         "f",
         999999999999999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json sheet = written_sheet(c.entries);
        const Json& cells = sheet["cells"];
        const std::string total = "E" + std::to_string(c.entries.size() + 2);
        EXPECT_EQ(cells[total]["type"], c.total_type);
        EXPECT_EQ(cells[total]["cached"], c.total);
        const mpz_class first = *c.entries[0].total;
        if (first == huge) {
            EXPECT_EQ(cells["E2"]["type"], "s");
            EXPECT_EQ(cells["E2"]["value"], huge.get_str());
        } else {
            EXPECT_EQ(cells["E2"]["type"], "n");
        }
    }
}

TEST(BookXlsx, NoRowsIsAHeaderAndAZeroTotal) {
    const Json sheet = written_sheet({});
    const Json& cells = sheet["cells"];
    EXPECT_EQ(sheet["freeze"], "A2");
    EXPECT_EQ(cells["A2"]["value"], "合計");
    EXPECT_EQ(cells["E2"]["value"], 0);
    EXPECT_EQ(cells["F2"]["value"], "已開立 0 張");
}

TEST(BookXlsx, AWorkbookThatCannotBeBuiltOrSavedLeavesTheOldFile) {
    ScratchFolder temp;
    const fs::path file = temp / "一月.xlsx";
    std::ofstream(file) << "the accountant's old file";
    // A buyer longer than a cell can hold.
    const std::vector<BookEntry> entries = {
        entry(std::string(40000, 'x').c_str(), Outcome::issued, mpz_class(1), 5)};
    try {
        write_book_xlsx(file, testing::rows_of(entries));
        ADD_FAILURE() << "a 40,000-character cell was written";
    } catch (const std::runtime_error& failure) {
        EXPECT_THAT(failure.what(), HasSubstr(file.string()));
        EXPECT_THAT(failure.what(), HasSubstr("cell C2"));
    }
    EXPECT_EQ(kestrune::testing::read_file(file), "the accountant's old file");
    EXPECT_EQ(temp.names(), std::vector<std::string>{"一月.xlsx"});

    EXPECT_THROW(write_book_xlsx(temp / "沒有的資料夾/一月.xlsx", {}), std::system_error);
    EXPECT_EQ(temp.names(), std::vector<std::string>{"一月.xlsx"});
}

}  // namespace
}  // namespace kestrune::receipt
