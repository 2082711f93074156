/*
 * Starts from one valid sample request, overwrites some of its keys and checks what the reader
 * makes of the result. read_receipt_content returns the typed content with its amounts worked out,
 * or throws a RequestError that names the offending key. ReadRequest takes a bad request without
 * throwing: it keeps the request as sent and its output folder in either case, and holds the
 * content or, failing that, the text of the fault.
 */
#include "host/receipt/receipt_content.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "host/receipt/failure.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

using channels::ReceiptRequest;
using channels::WholeNumber;
using testing::numbers;
using testing::sample_request;

TEST(ReceiptContent, ReadsTheSampleRequest) {
    const ReceiptContent content = read_receipt_content(sample_request());
    EXPECT_EQ(content.buyer, U"王小明");
    EXPECT_EQ(content.buyer_number, U"24536806");
    ASSERT_EQ(content.items.size(), 3u);
    EXPECT_EQ(content.items[2].name, U"西瓜禮盒");
    // The amount is quantity times unit price, here 2 × 1,200; the other two lines add 330 to make
    // the total of 2,730.
    EXPECT_EQ(content.items[2].amount, 2400);
    EXPECT_EQ(content.total, 2730);
    EXPECT_TRUE(content.show_exempt_stamp);
    EXPECT_TRUE(content.show_date);
    EXPECT_EQ(content.date, std::chrono::year{2025} / 1 / 4);
}

// The texts are cleaned where the request is read, so the file name, the document and the book
// see one text; the journal keeps the request as sent.
TEST(ReceiptContent, CleansEachTextOnceWhereTheRequestIsRead) {
    ReceiptRequest request = sample_request();
    // Covers each outcome at once: the controls \x01, \x1b and U+0085 and the noncharacter U+FFFF
    // vanish, the stray byte \xff becomes U+FFFD and the tab stays.
    const std::string hostile = std::string("王\x01小\x1b明\u0085\uFFFF\xff\t");
    request.set("買受人", hostile);
    // The literal is split because a hex escape takes in every hex digit after it; joined, \x7f
    // would swallow 6806.
    request.set("買受人統一編號", std::string("2453\x7f"
                                              "6806"));
    request.set("品名", std::vector<std::string>{"茶\x02葉", "咖啡", "西瓜禮盒"});
    const ReadRequest read(request);
    ASSERT_TRUE(read.content);
    EXPECT_EQ(read.content->buyer, U"王小明\uFFFD\t");
    EXPECT_EQ(read.content->buyer_number, U"24536806");
    EXPECT_EQ(read.content->items[0].name, U"茶葉");
    EXPECT_EQ(read.as_sent["買受人"].get<std::string>(), hostile);
    EXPECT_EQ(read.output_folder, "C:/Kestrune/免用統一發票收據/");
}

// A request that cannot be read still names its folder and goes to the journal as sent; why it
// cannot be issued is its fault.
TEST(ReceiptContent, ReadingARequestThatCannotBeIssuedKeepsItsFolderAndFault) {
    ReceiptRequest request = sample_request();
    request.set("數量", numbers({"1", "x", "3"}));
    request.set("存檔路徑", std::string("D:/收據/"));
    const ReadRequest read(request);
    EXPECT_FALSE(read.content);
    EXPECT_NE(read.fault.find("數量"), std::string::npos) << read.fault;
    EXPECT_EQ(read.output_folder, "D:/收據/");
    EXPECT_EQ(read.as_sent["數量"][1], "x");

    // A folder that is a flag and not text gives an empty output folder instead of an exception.
    request.set("存檔路徑", true);
    EXPECT_EQ(ReadRequest(request).output_folder, "");
}

TEST(ReceiptContent, ComputesHugeAndNegativeAmountsExactly) {
    ReceiptRequest request = sample_request();
    request.set("品名", std::vector<std::string>{"大單", "退貨"});
    // The first amount has 33 digits, far past 64 bits, and the second is -1 × 30 = -30, so a
    // rounded sum would lose the last digits of the total.
    request.set("數量", numbers({"123456789012345678901234567890", "-1"}));
    request.set("單件價格", numbers({"1000", "30"}));
    const ReceiptContent content = read_receipt_content(request);
    EXPECT_EQ(content.items[0].amount, mpz_class("123456789012345678901234567890000"));
    EXPECT_EQ(content.total, mpz_class("123456789012345678901234567889970"));
}

TEST(ReceiptContent, TakesAnEmptyItemList) {
    ReceiptRequest request = sample_request();
    // All three lists are emptied together, since lists of unequal length are refused.
    request.set("品名", std::vector<std::string>{});
    request.set("數量", numbers({}));
    request.set("單件價格", numbers({}));
    EXPECT_EQ(read_receipt_content(request).total, 0);
}

struct BadRequest {
    const char* name;
    std::function<void(ReceiptRequest&)> spoil;
    std::string key;  // the key the error must name
};

// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const BadRequest& c, std::ostream* out) {
    *out << c.name;
}

class RefusedRequest : public ::testing::TestWithParam<BadRequest> {};

TEST_P(RefusedRequest, NamesTheKey) {
    ReceiptRequest request = sample_request();
    GetParam().spoil(request);
    try {
        read_receipt_content(request);
        FAIL() << "the request was accepted";
    } catch (const RequestError& error) {
        EXPECT_EQ(error.key(), GetParam().key);
        EXPECT_TRUE(std::string(error.what()).starts_with("\"" + GetParam().key + "\""))
            << error.what();
    }
}

// Copies every entry but the one named into a new request. Callers assign the result over their
// own argument, which works because the copy is complete by then.
ReceiptRequest without(const ReceiptRequest& request, std::string_view key) {
    ReceiptRequest out;
    for (const auto& [k, v] : request.entries()) {
        if (k != key) {
            out.set(k, v);
        }
    }
    return out;
}

// Each case names the key that must be blamed. The year 1911 is refused because the receipt counts
// 1912 as year 1 (2025 is 114), and the huge year has 20 digits, more than 64 bits hold.
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedRequest,
    ::testing::Values(
        BadRequest{"missing_buyer", [](auto& r) { r = without(r, "買受人"); }, "買受人"},
        BadRequest{"missing_day", [](auto& r) { r = without(r, "日"); }, "日"},
        BadRequest{"buyer_not_text", [](auto& r) { r.set("買受人", true); }, "買受人"},
        BadRequest{"flag_not_flag", [](auto& r) { r.set("顯示日期", std::string("true")); },
                   "顯示日期"},
        BadRequest{"fewer_quantities",
                   [](auto& r) {
                       r.set("數量", numbers({"1", "2"}));
                   },
                   "數量"},
        BadRequest{"more_prices",
                   [](auto& r) {
                       r.set("單件價格", numbers({"1", "2", "3", "4"}));
                   },
                   "單件價格"},
        BadRequest{"eight_items",
                   [](auto& r) {
                       // The three lists agree in length, so the number of items is the sole fault
                       // and the item names are blamed for it.
                       r.set("品名", std::vector<std::string>(8, "x"));
                       r.set("數量", numbers({"1", "1", "1", "1", "1", "1", "1", "1"}));
                       r.set("單件價格", numbers({"1", "1", "1", "1", "1", "1", "1", "1"}));
                   },
                   "品名"},
        BadRequest{"fraction_quantity",
                   [](auto& r) {
                       r.set("數量", numbers({"3", "2.5", "2"}));
                   },
                   "數量"},
        BadRequest{"month_13", [](auto& r) { r.set("月", WholeNumber{"13"}); }, "月"},
        BadRequest{"february_30",
                   [](auto& r) {
                       // Month and day are each in range alone, but February has no day 30; the
                       // day is blamed, not the month.
                       r.set("月", WholeNumber{"2"});
                       r.set("日", WholeNumber{"30"});
                   },
                   "日"},
        BadRequest{"before_the_republic", [](auto& r) { r.set("年", WholeNumber{"1911"}); }, "年"},
        BadRequest{"huge_year", [](auto& r) { r.set("年", WholeNumber{"99999999999999999999"}); },
                   "年"},
        BadRequest{"empty_folder", [](auto& r) { r.set("存檔路徑", std::string()); }, "存檔路徑"},
        BadRequest{"unknown_key", [](auto& r) { r.set("備註", std::string("x")); }, "備註"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::receipt
