// The content the reissue editor shows and the corrected request read back from it: a journalled
// request round-trips unchanged, corrections reach the request, and each kind of fault is found
// with its field, line and cell, while nothing else is checked that the window would not check.
#include "host/book/reissue_content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/receipt/request_json.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

using channels::ReceiptRequest;
using testing::numbers;
using testing::sample_request;

TEST(ReissueContentTest, AJournalledRequestComesBackUnchanged) {
    // Every field read below comes from this sample, so these literals must change whenever
    // sample_request() does.
    const ReceiptRequest original = sample_request();
    const EditedContent content = edited_content_of(original);
    EXPECT_EQ(content.buyer, "王小明");
    EXPECT_EQ(content.buyer_number, "24536806");
    EXPECT_EQ(content.date, QDate(2025, 1, 4));
    EXPECT_TRUE(content.show_exempt_stamp);
    EXPECT_TRUE(content.show_owner_seal);
    EXPECT_TRUE(content.show_date);
    // The count is asserted first because items[2] below would be out of range in a shorter list.
    ASSERT_EQ(content.items.size(), 3u);
    EXPECT_EQ(content.items[2].name, "西瓜禮盒");
    EXPECT_EQ(content.items[2].quantity, "2");
    // Quantities and prices are held as text, so whatever was typed can stay in the content until
    // corrected_request reads it as a number.
    EXPECT_EQ(content.items[2].unit_price, "1200");

    const auto corrected = corrected_request(content, original);
    // Asserted, since std::get on the next lines throws when the variant holds an EditProblem
    // instead.
    ASSERT_TRUE(std::holds_alternative<ReceiptRequest>(corrected));
    // The same keys in the same order with the same values: the journal keeps the same JSON.
    EXPECT_EQ(request_to_json(std::get<ReceiptRequest>(corrected)), request_to_json(original));
}

TEST(ReissueContentTest, CorrectionsReachTheRequestAndBlankLinesArePassedOver) {
    ReceiptRequest original = sample_request();
    // Set before the content is taken and not edited after, so the check further down shows that a
    // correction leaves the save path as it was journalled.
    original.set("存檔路徑", std::string("D:/別的資料夾/"));
    EditedContent content = edited_content_of(original);
    content.buyer = "王大明";
    // Blanks at either end are dropped before the number is checked and stored.
    content.buyer_number = " 04595257 ";
    content.date = QDate(2025, 2, 28);
    content.show_owner_seal = false;
    // A line counts as blank when all its cells are, and a cell holding only spaces is blank too.
    content.items[1] = {"", "", "  "};           // cleared: passed over
    content.items.push_back({"", "2", "５０"});  // no name, as the window allows
    content.items.push_back({"", "", ""});
    content.items[2].unit_price = "1_100";

    const auto corrected = corrected_request(content, original);
    ASSERT_TRUE(std::holds_alternative<ReceiptRequest>(corrected));
    const ReceiptRequest& request = std::get<ReceiptRequest>(corrected);
    EXPECT_EQ(request.get<std::string>("買受人"), "王大明");
    EXPECT_EQ(request.get<std::string>("買受人統一編號"), "04595257");
    EXPECT_EQ(request.get<std::vector<std::string>>("品名"),
              (std::vector<std::string>{"蘋果", "西瓜禮盒", ""}));
    EXPECT_EQ(request.get<std::vector<channels::WholeNumber>>("數量"), numbers({"3", "2", "2"}));
    EXPECT_EQ(request.get<std::vector<channels::WholeNumber>>("單件價格"),
              numbers({"10", "1100", "50"}));
    EXPECT_EQ(request.get<std::string>("存檔路徑"), "D:/別的資料夾/");
    EXPECT_FALSE(request.get<bool>("顯示負責人章"));
    // The one QDate is split over separate keys, each a whole number without a leading zero.
    EXPECT_EQ(request.get<channels::WholeNumber>("月").decimal, "2");
    EXPECT_EQ(request.get<channels::WholeNumber>("日").decimal, "28");
    // Corrections replace values in place: no key is added, lost or moved, so the entries still
    // follow kReceiptRequestKeys.
    EXPECT_EQ(request.entries().size(), channels::kReceiptRequestKeys.size());
    for (std::size_t at = 0; at < channels::kReceiptRequestKeys.size(); ++at) {
        EXPECT_EQ(request.entries()[at].first, channels::kReceiptRequestKeys[at]);
    }
}

// One fault made in an otherwise good content. Line and cell count from 0, while the sentence
// shown counts lines from 1; both stay -1 when the fault belongs to no single cell.
struct FaultCase {
    const char* name;
    std::function<void(EditedContent&)> edit;
    EditedField field;
    const char* reason;  // a part of the sentence shown
    int line = -1;
    int cell = -1;
};

class ReissueContentFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReissueContentFaultTest, IsFoundWithItsField) {
    const FaultCase& fault = GetParam();
    const ReceiptRequest original = sample_request();
    EditedContent content = edited_content_of(original);
    // The edit works on fresh content from the sample, so the fault found can only be the one this
    // case makes.
    fault.edit(content);
    const auto corrected = corrected_request(content, original);
    ASSERT_TRUE(std::holds_alternative<EditProblem>(corrected));
    const EditProblem& problem = std::get<EditProblem>(corrected);
    EXPECT_EQ(problem.field, fault.field);
    EXPECT_THAT(problem.reason.toStdString(), ::testing::HasSubstr(fault.reason));
    EXPECT_EQ(problem.line, fault.line);
    EXPECT_EQ(problem.cell, fault.cell);
}

// In the expected positions, cell 1 is the quantity and cell 2 the unit price. The bad check digit
// differs from the number accepted above only in its last digit, and 1911-12-31 is the day before
// year 1 of the Republic calendar begins. Each name becomes part of a test name, so it must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReissueContentFaultTest,
    ::testing::Values(
        FaultCase{"check_digit", [](EditedContent& c) { c.buyer_number = "04595253"; },
                  EditedField::buyer_number, "統一編號的檢查碼不符"},
        FaultCase{"seven_digits", [](EditedContent& c) { c.buyer_number = "0459525"; },
                  EditedField::buyer_number, "這裡有 7 位"},
        FaultCase{"quantity_not_a_number", [](EditedContent& c) { c.items[1].quantity = "十二"; },
                  EditedField::items, "第 2 列的數量不是整數", 1, 1},
        FaultCase{"price_with_a_point", [](EditedContent& c) { c.items[0].unit_price = "10.5"; },
                  EditedField::items, "第 1 列的單價不是整數", 0, 2},
        FaultCase{"price_left_blank",
                  [](EditedContent& c) {
                      // The sample has three lines, so this one is index 3, shown as 第 4 列.
                      c.items.push_back({"提袋", "1", ""});
                  },
                  EditedField::items, "第 4 列沒有單價", 3, 2},
        FaultCase{"name_alone",
                  [](EditedContent& c) {
                      // Quantity and price are both missing; the quantity, being the earlier cell,
                      // is the one reported.
                      c.items.push_back({"贈品", "", ""});
                  },
                  EditedField::items, "第 4 列沒有數量", 3, 1},
        FaultCase{"no_items",
                  [](EditedContent& c) {
                      // The lines are emptied, not removed: all three are passed over, and the
                      // fault points at the very first cell.
                      for (EditedItem& item : c.items) {
                          item = {};
                      }
                  },
                  EditedField::items, "沒有任何一列會印在收據上", 0, 0},
        FaultCase{"more_lines_than_a_receipt_prints",
                  [](EditedContent& c) {
                      // Each line is good by itself and only their number is at fault, so the
                      // reason names the request's key and no line or cell is given.
                      c.items.assign(8, EditedItem{"文具", "1", "5"});
                  },
                  EditedField::items, "\"品名\""},
        FaultCase{"no_date", [](EditedContent& c) { c.date = QDate(); }, EditedField::date,
                  "請選擇收據日期"},
        FaultCase{"before_the_republic", [](EditedContent& c) { c.date = QDate(1911, 12, 31); },
                  EditedField::date, "收據內容有誤"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A blank buyer is allowed (the window and `--request` allow it); a blank 統一編號 too.
TEST(ReissueContentTest, BlankBuyerAndBuyerNumberAreAllowed) {
    EditedContent content = edited_content_of(sample_request());
    content.buyer = "";
    // Spaces alone come out as an empty number, which is not held to the length or check digit
    // rules.
    content.buyer_number = "   ";
    const auto corrected = corrected_request(content, sample_request());
    ASSERT_TRUE(std::holds_alternative<ReceiptRequest>(corrected));
    EXPECT_EQ(std::get<ReceiptRequest>(corrected).get<std::string>("買受人統一編號"), "");
}

TEST(ReissueContentTest, AmountsAndTotalFollowWhatIsTyped) {
    struct Case {
        std::vector<EditedItem> items;
        const char* total;
    };
    // The first total is 3×10 + 12×25 + 2×1200 = 2730. A blank line adds nothing, a negative
    // quantity lowers the total, and 1000000×1000000 needs more than 32 bits. One unreadable
    // number replaces the whole total with the error text.
    const Case cases[] = {
        {{{"蘋果", "3", "10"}, {"香蕉", "12", "25"}, {"西瓜禮盒", "2", "1200"}}, "總額 2,730 元"},
        {{{"蘋果", "3", "10"}, {"", "", ""}}, "總額 30 元"},
        {{{"退貨", "-1", "1000"}}, "總額 -1,000 元"},
        {{{"大宗", "1000000", "1000000"}}, "總額 1,000,000,000,000 元"},
        {{{"蘋果", "3", "十"}}, "金額輸入錯誤"},
        {{}, "總額 0 元"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(total_text(c.items).toStdString(), c.total);
    }
    EXPECT_EQ(line_amount({"蘋果", "３", "1_0"}), mpz_class(30));
    // A missing price gives no amount at all, which differs from an amount of zero.
    EXPECT_EQ(line_amount({"蘋果", "3", ""}), std::nullopt);
}

}  // namespace
}  // namespace kestrune::receipt
