// The request rules, the status texts and the busy captions, over plain texts.
#include <gtest/gtest.h>

#include "model/map_notation.h"
#include "model/receipt_request.h"

namespace kestrune::window {
namespace {

using channels::WholeNumber;
using Table = std::vector<std::vector<QString>>;

// One table row: name, quantity, unit price.
struct Row {
    // Cells hold text as typed. An empty text means not filled, while one made of blanks counts as
    // filled.
    QString name, quantity, price;
};

// Turns the rows on their side: the code under test takes a table by column, so table[1][0] is the
// quantity of the first row. No rows at all give four empty columns, which is still a well-formed
// table.
Table table_of(const std::vector<Row>& rows) {
    Table table(4);
    for (const Row& row : rows) {
        table[0].push_back(row.name);
        table[1].push_back(row.quantity);
        table[2].push_back(row.price);
        // The fourth column gets an empty cell per row so that all four stay equally long.
        table[3].push_back("");
    }
    return table;
}

// The digits stay text, so a 30-digit price can be expected without an integer type wide enough
// for it.
std::vector<WholeNumber> numbers(std::initializer_list<const char*> texts) {
    std::vector<WholeNumber> result;
    for (const char* text : texts) {
        result.push_back(WholeNumber{text});
    }
    return result;
}

// The three expected lists run in parallel: index i in each belongs to the same row of the
// request.
struct RowCase {
    const char* label;
    std::vector<Row> rows;
    std::vector<std::string> names;
    std::vector<WholeNumber> quantities;
    std::vector<WholeNumber> prices;
};

// GoogleTest finds this overload by argument type and names a failing case by its label instead of
// dumping its bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.label;
}

class RequestRows : public ::testing::TestWithParam<RowCase> {};

// A row is taken if it has a name, or both numbers without one; a number left empty then becomes
// 0. A filled number that cannot be read drops the whole row, whatever else the row holds.
TEST_P(RequestRows, TakesRowsByWhichCellsAreFilled) {
    const RowCase& c = GetParam();
    const auto request =
        build_receipt_request(table_of(c.rows), "", "", Parameters(QDate(2025, 1, 4)).parameters);
    EXPECT_EQ(request.get<std::vector<std::string>>("品名"), c.names);
    EXPECT_EQ(request.get<std::vector<WholeNumber>>("數量"), c.quantities);
    EXPECT_EQ(request.get<std::vector<WholeNumber>>("單件價格"), c.prices);
}

// In the decimal case row b goes because of 2.5, and c closes up behind a in all three lists,
// giving 1, 3 and 1, 4. A quantity of three blanks costs its row, where an empty one would have
// counted as 0; blanks around a readable digit do no harm, so the padded full-width three gives 3.
INSTANTIATE_TEST_SUITE_P(
    Rules, RequestRows,
    ::testing::Values(
        RowCase{"all_empty", std::vector<Row>(7), {}, {}, {}},
        RowCase{"all_three", {{"筆", "3", "25"}}, {"筆"}, numbers({"3"}), numbers({"25"})},
        RowCase{"name_only", {{"筆", "", ""}}, {"筆"}, numbers({"0"}), numbers({"0"})},
        RowCase{"name_and_quantity", {{"筆", "2", ""}}, {"筆"}, numbers({"2"}), numbers({"0"})},
        RowCase{"name_and_price", {{"筆", "", "9"}}, {"筆"}, numbers({"0"}), numbers({"9"})},
        RowCase{"no_name_both_numbers", {{"", "2", "30"}}, {""}, numbers({"2"}), numbers({"30"})},
        RowCase{"quantity_only", {{"", "2", ""}}, {}, {}, {}},
        RowCase{"price_only", {{"", "", "30"}}, {}, {}, {}},
        RowCase{"decimal_quantity_left_out_and_rest_aligned",
                {{"a", "1", "1"}, {"b", "2.5", "10"}, {"c", "3", "4"}},
                {"a", "c"},
                numbers({"1", "3"}),
                numbers({"1", "4"})},
        RowCase{"blank_quantity_is_filled_but_unreadable", {{"a", "   ", "10"}}, {}, {}, {}},
        RowCase{"bad_price_with_empty_quantity", {{"a", "", "x"}}, {}, {}, {}},
        RowCase{"full_width_and_blanks",
                {{"筆", " ３ ", "２５"}},
                {"筆"},
                numbers({"3"}),
                numbers({"25"})},
        RowCase{"negative_and_huge",
                {{"退", "-2", "123456789012345678901234567890"}},
                {"退"},
                numbers({"-2"}),
                numbers({"123456789012345678901234567890"})},
        RowCase{
            "name_of_blanks_is_a_name", {{" ", "", ""}}, {" "}, numbers({"0"}), numbers({"0"})}));

TEST(ReceiptRequest, HoldsTheThirteenKeysInOrderWithTheOptionsAndBuyer) {
    Parameters options(QDate(2025, 1, 4));
    options.parameters.at("顯示負責人章") = true;
    const auto request = build_receipt_request(table_of({}), " 王小明", "1234", options.parameters);
    // This has to stop the test on a mismatch, since the loop uses the same index on the key list
    // and could run past its end.
    ASSERT_EQ(request.entries().size(), channels::kReceiptRequestKeys.size());
    for (std::size_t i = 0; i < request.entries().size(); ++i) {
        // The order counts as well as the names, because the printed form lists the entries in
        // this order.
        EXPECT_EQ(request.entries()[i].first, channels::kReceiptRequestKeys[i]);
    }
    EXPECT_EQ(request.get<std::string>("版本"), "正式版");
    EXPECT_EQ(request.get<std::string>("買受人"), " 王小明");       // as typed, not trimmed
    EXPECT_EQ(request.get<std::string>("買受人統一編號"), "1234");  // not checked
    EXPECT_EQ(request.get<std::string>("存檔路徑"), "C:/Kestrune/免用統一發票收據/");
    EXPECT_FALSE(request.get<bool>("顯示免用統一發票章"));
    EXPECT_TRUE(request.get<bool>("顯示負責人章"));
    EXPECT_TRUE(request.get<bool>("顯示日期"));
    // The month is a plain number without a leading zero.
    EXPECT_EQ(request.get<WholeNumber>("月"), WholeNumber{"1"});
}

TEST(ReceiptRequest, PrintsInMapNotationOnOneLine) {
    Parameters options(QDate(2025, 1, 4));
    options.parameters.at("顯示負責人章") = true;
    const auto request = build_receipt_request(table_of({{"筆", "3", "25"}, {"", "2", "30"}}),
                                               "王小明", "12345678", options.parameters);
    // Texts are quoted, numbers stand bare and truth values are written True and False. The
    // nameless second row keeps its place as an empty text, so 2 and 30 still line up with it.
    EXPECT_EQ(channels::to_map_notation(request),
              "{'版本': '正式版', '買受人': '王小明', '買受人統一編號': '12345678', "
              "'品名': ['筆', ''], '數量': [3, 2], '單件價格': [25, 30], "
              "'存檔路徑': 'C:/Kestrune/免用統一發票收據/', '顯示免用統一發票章': False, "
              "'顯示負責人章': True, '顯示日期': True, '年': 2025, '月': 1, '日': 4}");
}

TEST(ReceiptRequest, MapNotationEscapesQuotesBackslashesAndControls) {
    channels::ReceiptRequest request;
    // One character of each kind: the quote gains a backslash, the backslash is doubled, the line
    // break becomes a backslash and n, and the control character becomes \x01 spelled out. The
    // printed request therefore stays on one line.
    request.set("買受人", std::string("it's a\\b\nc\x01"));
    EXPECT_EQ(channels::to_map_notation(request), "{'買受人': 'it\\'s a\\\\b\\nc\\x01'}");
}

TEST(ReceiptRequest, ShortTableIsAnErrorNotARequest) {
    // Names and quantities without a price column. The builder throws rather than return a request
    // with parts left out.
    const Table two_columns = {{"a"}, {"1"}};
    EXPECT_THROW(build_receipt_request(two_columns, "", "", Parameters().parameters),
                 std::out_of_range);
}

struct StatusCase {
    const char* label;
    std::vector<Row> rows;
    QString expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.label;
}

class StatusText : public ::testing::TestWithParam<StatusCase> {};

// The total adds quantity times price over the rows where both cells are filled; the name plays no
// part. One filled pair that cannot be read replaces the total with the input warning.
TEST_P(StatusText, ShowsTotalOrWarning) {
    EXPECT_EQ(total_status_text(table_of(GetParam().rows)), GetParam().expected);
}

// Signs carry through the sum: 3 x 25 + 2 x -30 = 15. The limit of 999999 is itself allowed, and
// there is no lower limit, so the huge negative total is shown in full. In 64-bit arithmetic
// 18446744073709551616 would wrap to 0 and the over-limit case would read as a total of 0. The abc
// case passes because its empty price skips the row before the quantity is read.
INSTANTIATE_TEST_SUITE_P(
    Totals, StatusText,
    ::testing::Values(
        StatusCase{"empty", std::vector<Row>(7), "總額0元"},
        StatusCase{"three_times_25", {{"", "3", "25"}}, "總額75元"},
        StatusCase{"quantity_only_row_ignored", {{"", "3", "25"}, {"x", "4", ""}}, "總額75元"},
        StatusCase{"limit_inclusive", {{"", "999999", "1"}}, "總額999999元"},
        StatusCase{"over_limit", {{"", "1000000", "1"}}, "金額超過上限"},
        StatusCase{"negative", {{"", "2", "-30"}}, "總額-60元"},
        StatusCase{"decimal", {{"", "1.5", "2"}}, "金額輸入錯誤"},
        StatusCase{"abc_with_empty_price_skipped", {{"", "abc", ""}}, "總額0元"},
        StatusCase{"blanks_only_with_price", {{"", "  ", "2"}}, "金額輸入錯誤"},
        StatusCase{"full_width", {{"", "３", "25"}}, "總額75元"},
        StatusCase{"sum_of_rows", {{"", "3", "25"}, {"", "2", "-30"}}, "總額15元"},
        StatusCase{"huge_does_not_wrap",
                   {{"", "18446744073709551616", "18446744073709551616"}},
                   "金額超過上限"},
        StatusCase{"huge_negative",
                   {{"", "-18446744073709551616", "18446744073709551616"}},
                   "總額-340282366920938463463374607431768211456元"}));

TEST(StatusText, UnreadableTableIsAnInputError) {
    // The first table lacks whole columns; the second has two rows but only one price. Both end in
    // the warning text, where build_receipt_request throws on a short table.
    EXPECT_EQ(total_status_text({{"a"}}), "金額輸入錯誤");
    EXPECT_EQ(total_status_text({{"a", "b"}, {"1", "2"}, {"3"}}), "金額輸入錯誤");
}

// The next caption follows from the present one alone, so no counter is kept: one and two dots
// gain a dot, and three dots or any other text start again at one.
TEST(BusyCaption, CyclesThroughThreeDotsFromAnyOtherText) {
    EXPECT_EQ(next_busy_caption("輸出單據"), "輸出中.");
    EXPECT_EQ(next_busy_caption("輸出中."), "輸出中..");
    EXPECT_EQ(next_busy_caption("輸出中.."), "輸出中...");
    EXPECT_EQ(next_busy_caption("輸出中..."), "輸出中.");
    EXPECT_EQ(next_busy_caption(""), "輸出中.");
}

}  // namespace
}  // namespace kestrune::window
