/*
 * Checks the text, picture, font size and alignment that a receipt request puts in each
 * placeholder of the template, without opening a template. Each fixture test adjusts a sample
 * request or the settings, calls make() to compute the fills, then looks them up by placeholder.
 * The last test checks the total in words by itself.
 */
#include "host/receipt_fills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

using channels::ReceiptRequest;
using testing::numbers;
using testing::sample_request;

class ReceiptFillsTest : public ::testing::Test {
  protected:
    // Throws for an unknown placeholder, so a misspelt one fails the test instead of dereferencing
    // end(). The reference lasts only until the next make().
    const TemplateFill& fill(const std::string& placeholder) {
        const auto found = std::find_if(fills_.begin(), fills_.end(), [&](const TemplateFill& f) {
            return f.placeholder == placeholder;
        });
        if (found == fills_.end()) {
            throw std::out_of_range("no fill for " + placeholder);
        }
        return *found;
    }
    // Reads settings_ at this moment, so a test must change the settings before calling it.
    void make(const ReceiptRequest& request) {
        fills_ = receipt_fills(read_receipt_content(request), settings_);
    }

    ReceiptSettings settings_ = default_settings("/share");
    std::vector<TemplateFill> fills_;
};

TEST_F(ReceiptFillsTest, FillsEveryPlaceholderOfTheTemplateOnce) {
    make(sample_request());
    std::set<std::string> placeholders;
    for (const TemplateFill& f : fills_) {
        // insert() reports false for a repeated placeholder, which is how a double fill is caught.
        EXPECT_TRUE(placeholders.insert(f.placeholder).second) << f.placeholder;
    }
    // Three are the date's parts, four belong to each item line and four to the seller; with seven
    // item lines the sum is 41.
    EXPECT_EQ(placeholders.size(), 2 + 3 + 4 * kItemLines + 2 + 4 + 2);
    EXPECT_EQ(fill("{{買受人}}").text, "王小明");
    // Years count from 1911, so 2025 prints as 114.
    EXPECT_EQ(fill("{{年}}").text, "114");
    EXPECT_EQ(fill("{{月}}").text, "1");
    EXPECT_EQ(fill("{{日}}").text, "4");
    EXPECT_EQ(fill("{{品名3}}").text, "西瓜禮盒");
    EXPECT_EQ(fill("{{數量3}}").text, "2");
    EXPECT_EQ(fill("{{單價3}}").text, "1,200");
    EXPECT_EQ(fill("{{金額3}}").text, "2,400");
    // The sample has three items; unused lines still get empty fills, or their placeholders would
    // stay in the printed receipt.
    EXPECT_EQ(fill("{{品名4}}").text, "");
    EXPECT_EQ(fill("{{金額7}}").text, "");
    EXPECT_EQ(fill("{{合計}}").text, "2,730");
    EXPECT_EQ(fill("{{大寫金額}}").text, "新臺幣貳仟柒佰參拾元整");
    EXPECT_EQ(fill("{{賣方名稱}}").text, "範例商行");
    EXPECT_EQ(fill("{{免用統一發票章}}").picture, settings_.exempt_stamp_picture);
    EXPECT_EQ(fill("{{負責人章}}").picture, settings_.owner_seal_picture);
    EXPECT_EQ(fill("{{金額1}}").alignment, docweave::wordml::ParagraphAlignment::right);
}

TEST_F(ReceiptFillsTest, HiddenDateAndStampsLeaveTheirPlacesBlank) {
    ReceiptRequest request = sample_request();
    request.set("顯示日期", false);
    request.set("顯示免用統一發票章", false);
    request.set("顯示負責人章", false);
    make(request);
    // Two ideographic spaces stand in for each hidden part and hold its width.
    for (const char* part : {"{{年}}", "{{月}}", "{{日}}"}) {
        EXPECT_EQ(fill(part).text, "\u3000\u3000");
    }
    EXPECT_FALSE(fill("{{免用統一發票章}}").picture);
    EXPECT_FALSE(fill("{{負責人章}}").picture);
    EXPECT_EQ(fill("{{負責人章}}").text, "");
}

TEST_F(ReceiptFillsTest, ANameOnlyLineShowsNoFigures) {
    ReceiptRequest request = sample_request();
    // All three lists are cut to one entry together, since they describe the same lines.
    request.set("品名", std::vector<std::string>{"以下空白"});
    request.set("數量", numbers({"0"}));
    request.set("單件價格", numbers({"0"}));
    make(request);
    EXPECT_EQ(fill("{{品名1}}").text, "以下空白");
    EXPECT_EQ(fill("{{數量1}}").text, "");
    EXPECT_EQ(fill("{{金額1}}").text, "");
    // Only the line's own figures are blanked; the total still prints as zero, in digits and in
    // words.
    EXPECT_EQ(fill("{{合計}}").text, "0");
    EXPECT_EQ(fill("{{大寫金額}}").text, "新臺幣零元整");
}

TEST_F(ReceiptFillsTest, LongTextsShrinkToAFloorAndAreCut) {
    const auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) {
            out += text;
        }
        return out;
    };
    ReceiptRequest request = sample_request();
    // Three names, to match the sample's three quantities and prices: one that fits, one that
    // shrinks and one that hits the floor.
    request.set("品名", std::vector<std::string>{"短", repeat("龍", 20), repeat("龍", 300)});
    make(request);
    EXPECT_EQ(fill("{{品名1}}").font_size_pt, 11);
    EXPECT_LT(fill("{{品名2}}").font_size_pt, 11);  // 20 ideographs do not fit at 11 points
    EXPECT_GT(fill("{{品名2}}").font_size_pt, 7);
    EXPECT_EQ(fill("{{品名3}}").font_size_pt, 7);  // the floor: the text wraps in its cell
    // The cut text is 40 characters long, the ellipsis included.
    EXPECT_EQ(fill("{{品名3}}").text, repeat("龍", 39) + "…");
}

// One overlong address pulls the whole block below its usual 10.5 points, so the seller's lines
// keep matching sizes.
TEST_F(ReceiptFillsTest, TheSellerBlockSharesOneSize) {
    settings_.seller.address = "臺北市中正區某某里某某路一段一百二十三巷四十五弄六十七號八樓之九";
    make(sample_request());
    const double size = fill("{{賣方地址}}").font_size_pt;
    EXPECT_LT(size, 10.5);
    for (const char* placeholder : {"{{賣方名稱}}", "{{賣方統一編號}}", "{{賣方電話}}"}) {
        EXPECT_EQ(fill(placeholder).font_size_pt, size);
    }
}

TEST(CapitalTotalText, SaysSoWhenATotalHasNoNumeralWords) {
    EXPECT_EQ(capital_total_text(mpz_class("12300")), "新臺幣壹萬貳仟參佰元整");
    EXPECT_EQ(capital_total_text(mpz_class("-5")), "新臺幣負伍元整");
    // 1 followed by 48 zeros has no numeral words, so a note refers the reader to the total in
    // digits instead of failing.
    EXPECT_EQ(capital_total_text(mpz_class("1" + std::string(48, '0'))),
              "新臺幣（金額過大，以數字合計為準）");
}

}  // namespace
}  // namespace kestrune::receipt
