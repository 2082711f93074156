/*
 * Checks the JSON reader and writer for receipt requests against one fixed sample. The tests build
 * their input from sample_json, which swaps a single value in an otherwise complete request, so a
 * refusal can be traced to that one key. Accepted input is compared with sample_request() or read
 * back by key, and one test sends a changed request out through request_to_json and in again. The
 * parameterised suite covers refusals: errors tied to a key must name it, while text that is no
 * JSON object must raise std::invalid_argument.
 */
#include "host/receipt/request_json.h"

#include <gtest/gtest.h>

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

// The sample request in JSON, with the value of `key` replaced by `value` when a key is given.
std::string sample_json(const std::string& key = "", const std::string& value = "") {
    // Keep exactly one space after each colon and no comma or brace inside a string value, because
    // the replacement below finds values by these marks.
    std::string json = R"({"版本": "正式版", "買受人": "王小明", "買受人統一編號": "24536806",
        "品名": ["蘋果", "香蕉", "西瓜禮盒"], "數量": [3, 12, 2], "單件價格": [10, 25, 1200],
        "存檔路徑": "C:/Kestrune/免用統一發票收據/", "顯示免用統一發票章": true,
        "顯示負責人章": true, "顯示日期": true, "年": 2025, "月": 1, "日": 4})";
    if (!key.empty()) {
        // The 4 counts the two quotes, the colon and the space, so `at` is the first byte of the
        // value. Sizes are in bytes, which suits find on UTF-8 text.
        const std::size_t at = json.find("\"" + key + "\": ") + key.size() + 4;
        // A list is searched from its closing bracket, since the commas inside it would otherwise
        // end the value early. The closing brace ends the value of the last key.
        const std::size_t end = json.find_first_of(",}", json[at] == '[' ? json.find(']', at) : at);
        json.replace(at, end - at, value);
    }
    return json;
}

TEST(RequestJson, ReadsTheWindowsRequest) {
    EXPECT_EQ(parse_request_json(sample_json()), sample_request());
}

// The 30-digit number is past 64 bits, so it can only survive if it is taken from the source text.
// Full-width digits come back as ASCII and blanks around a digit string are dropped.
TEST(RequestJson, ReadsNumbersOfAnySizeFromTheirText) {
    const ReceiptRequest request = parse_request_json(sample_json(
        "數量", R"([123456789012345678901234567890, "98765432109876543210", "１２", " 7 "])"));
    EXPECT_EQ(request.get<std::vector<WholeNumber>>("數量"),
              numbers({"123456789012345678901234567890", "98765432109876543210", "12", "7"}));
}

TEST(RequestJson, ReadsNegativeNumbersAndDigitStringsForTheDate) {
    const ReceiptRequest request = parse_request_json(sample_json("年", "\"2025\""));
    EXPECT_EQ(request.get<WholeNumber>("年"), WholeNumber{"2025"});
    const ReceiptRequest negative = parse_request_json(sample_json("單件價格", "[-10, 25, 1200]"));
    EXPECT_EQ(negative.get<std::vector<WholeNumber>>("單件價格"), numbers({"-10", "25", "1200"}));
}

TEST(RequestJson, RoundTripsThroughItsOwnForm) {
    ReceiptRequest request = sample_request();
    request.set("數量", numbers({"123456789012345678901234567890", "-3", "0"}));
    request.set("買受人", std::string("引號\"與\\反斜線\n換行"));
    // The first quantity is too large for a JSON integer of 64 bits and is written as a string,
    // while -3 stays a number. The reader takes both forms, which is what makes the round trip
    // exact.
    const nlohmann::ordered_json json = request_to_json(request);
    EXPECT_TRUE(json["數量"][0].is_string());
    EXPECT_TRUE(json["數量"][1].is_number_integer());
    EXPECT_EQ(parse_request_json(json.dump()), request);
}

struct BadJson {
    const char* name;
    std::string json;
    std::string key;  // the key the error names; empty: not JSON / not an object
};

// GoogleTest finds this by its name and argument types, and prints the short case name instead of
// the whole JSON text.
void PrintTo(const BadJson& c, std::ostream* out) {
    *out << c.name;
}

class RefusedJson : public ::testing::TestWithParam<BadJson> {};

TEST_P(RefusedJson, NamesTheBadKey) {
    if (GetParam().key.empty()) {
        // EXPECT_THROW also accepts classes derived from std::invalid_argument.
        EXPECT_THROW(parse_request_json(GetParam().json), std::invalid_argument);
        return;
    }
    try {
        parse_request_json(GetParam().json);
        FAIL() << "accepted";
    } catch (const RequestError& error) {
        EXPECT_EQ(error.key(), GetParam().key) << error.what();
    }
}

// insert(1, ...) puts the extra member just behind the opening brace, so the duplicate 年 comes
// before the sample's own. GoogleTest needs the case names to be unique and free of blanks and
// hyphens, hence the underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedJson,
    ::testing::Values(
        BadJson{"fraction", sample_json("數量", "[3, 2.5, 2]"), "數量"},
        BadJson{"exponent", sample_json("單件價格", "[1e3, 25, 1200]"), "單件價格"},
        BadJson{"letters_in_text", sample_json("數量", R"([3, "two", 2])"), "數量"},
        BadJson{"flag_for_number", sample_json("月", "true"), "月"},
        BadJson{"text_for_flag", sample_json("顯示日期", "\"true\""), "顯示日期"},
        BadJson{"number_for_text", sample_json("買受人", "42"), "買受人"},
        BadJson{"null_for_text", sample_json("買受人統一編號", "null"), "買受人統一編號"},
        BadJson{"list_for_text", sample_json("存檔路徑", R"(["C:/"])"), "存檔路徑"},
        BadJson{"text_for_list", sample_json("品名", "\"蘋果\""), "品名"},
        BadJson{"nested_list", sample_json("品名", R"([["蘋果"], "香蕉", "西瓜"])"), "品名"},
        BadJson{"object_for_text", sample_json("版本", R"({"a": 1})"), "版本"},
        BadJson{"number_in_names", sample_json("品名", R"(["蘋果", 2, "西瓜"])"), "品名"},
        BadJson{"missing_key", R"({"版本": "正式版"})", "買受人"},
        BadJson{"unknown_key", sample_json().insert(1, R"("備註": "x", )"), "備註"},
        BadJson{"duplicate_key", sample_json().insert(1, R"("年": 2024, )"), "年"},
        BadJson{"not_json", "{\"版本\": ", ""}, BadJson{"empty", "", ""},
        BadJson{"a_list", "[1, 2]", ""}, BadJson{"a_number", "42", ""},
        BadJson{"trailing_text", sample_json() + " x", ""},
        BadJson{"invalid_utf8", "{\"版本\": \"\xff\"}", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::receipt
