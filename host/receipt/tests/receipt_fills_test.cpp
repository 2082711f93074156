// What goes into each placeholder, sized for the cells of the shipped template as it is read
// when a receipt is filled (no office: the sizes are checked against the cells' widths here, and
// on the printed page by the real-receipt tests).
#include "host/receipt/receipt_fills.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Docweave/docweave.h"
#include "host/receipt/capital_numerals.h"
#include "host/receipt/receipt_text.h"
#include "host/receipt/tests/sample_request.h"
#include "host/receipt/tests/template_fixture.h"

namespace kestrune::receipt {
namespace {

using channels::ReceiptRequest;
using ::testing::HasSubstr;
using testing::numbers;
using testing::sample_request;

// The cells of the shipped template, read once.
const std::vector<TemplateCell>& shipped_cells() {
    // The lambda runs on the first call and its result is kept for the whole run, so every test
    // measures against the same cells. The document is gone once the lambda returns; the cells
    // stay usable.
    static const std::vector<TemplateCell> cells = [] {
        docweave::Docweave::Document document;
        // The path is bound to the name that run_version is then given, and the cells are read
        // last, from the processed document.
        document.set_word_version_path("shipped", testing::shipped_template().string());
        document.run_version("shipped", "/tmp/");
        return template_cells(document);
    }();
    return cells;
}

// The shipped template's cell holding `placeholder`.
const TemplateCell& cell_of(const std::string& placeholder) {
    for (const TemplateCell& cell : shipped_cells()) {
        for (const std::string& line : cell.lines) {
            if (line.find(placeholder) != std::string::npos) {
                return cell;
            }
        }
    }
    throw std::out_of_range("no cell holds " + placeholder);
}

// A placeholder and the text its fill holds.
struct PlaceholderText {
    const char* placeholder;
    std::string text;
};

class ReceiptFillsTest : public ::testing::Test {
  protected:
    // Throws when no fill has the name, which fails the test with the placeholder in the message.
    // The reference points into fills_ and holds until the next make.
    const TemplateFill& fill(const std::string& placeholder) {
        const auto found = std::find_if(fills_.begin(), fills_.end(), [&](const TemplateFill& f) {
            return f.placeholder == placeholder;
        });
        if (found == fills_.end()) {
            throw std::out_of_range("no fill for " + placeholder);
        }
        return *found;
    }
    // Each placeholder's fill holds its text.
    void expect_texts(const std::vector<PlaceholderText>& expected) {
        for (const PlaceholderText& e : expected) {
            EXPECT_EQ(fill(e.placeholder).text, e.text) << e.placeholder;
        }
    }
    // Reads the request, then turns it into fills measured against the shipped cells. Changes to
    // settings_ must come before the call, and a refused request leaves fills_ as it was.
    void make(const ReceiptRequest& request) {
        fills_ = receipt_fills(read_receipt_content(request), settings_, "20250104-003",
                               shipped_cells());
    }

    ReceiptSettings settings_ = default_settings("/share");
    std::vector<TemplateFill> fills_;
};

TEST_F(ReceiptFillsTest, FillsEveryPlaceholderOfTheTemplateOnce) {
    make(sample_request());
    std::set<std::string> placeholders;
    for (const TemplateFill& f : fills_) {
        EXPECT_TRUE(placeholders.insert(f.placeholder).second) << f.placeholder;
    }
    // Each item line has four placeholders, for name, quantity, unit price and amount, and the
    // unused lines are filled too, with empty text.
    EXPECT_EQ(placeholders.size(), 2 + 3 + 4 * kItemLines + 2 + 1 + 4 + 2);
    // The year is 2025 - 1911 = 114. Amounts are grouped in threes, while the receipt number stays
    // as given.
    expect_texts({
        {"{{收據號碼}}", "20250104-003"},
        {"{{買受人}}", "王小明"},
        {"{{年}}", "114"},
        {"{{月}}", "1"},
        {"{{日}}", "4"},
        {"{{品名3}}", "西瓜禮盒"},
        {"{{數量3}}", "2"},
        {"{{單價3}}", "1,200"},
        {"{{金額3}}", "2,400"},
        {"{{品名4}}", ""},
        {"{{金額7}}", ""},
        {"{{合計}}", "2,730"},
        {"{{大寫金額}}", "新臺幣貳仟柒佰參拾元整"},
        {"{{賣方名稱}}", "範例商行"},
    });
    EXPECT_EQ(fill("{{免用統一發票章}}").picture, settings_.exempt_stamp_picture);
    EXPECT_EQ(fill("{{負責人章}}").picture, settings_.owner_seal_picture);
    EXPECT_EQ(fill("{{金額1}}").alignment, docweave::wordml::ParagraphAlignment::right);
}

TEST_F(ReceiptFillsTest, HiddenDateAndStampsLeaveTheirPlacesBlank) {
    ReceiptRequest request = sample_request();
    // Each hidden part of the date becomes two full-width blanks, not an empty text, so its place
    // keeps some width.
    request.set("顯示日期", false);
    request.set("顯示免用統一發票章", false);
    request.set("顯示負責人章", false);
    make(request);
    expect_texts({
        {"{{年}}", "\u3000\u3000"},
        {"{{月}}", "\u3000\u3000"},
        {"{{日}}", "\u3000\u3000"},
        {"{{負責人章}}", ""},
    });
    EXPECT_FALSE(fill("{{免用統一發票章}}").picture);
    EXPECT_FALSE(fill("{{負責人章}}").picture);
}

TEST_F(ReceiptFillsTest, ANameOnlyLineShowsNoFigures) {
    ReceiptRequest request = sample_request();
    request.set("品名", std::vector<std::string>{"以下空白"});
    // A zero quantity and price blank the figures of the line, yet the total is still written, as
    // 0 and 零元整.
    request.set("數量", numbers({"0"}));
    request.set("單件價格", numbers({"0"}));
    make(request);
    expect_texts({
        {"{{品名1}}", "以下空白"},
        {"{{數量1}}", ""},
        {"{{金額1}}", ""},
        {"{{合計}}", "0"},
        {"{{大寫金額}}", "新臺幣零元整"},
    });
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
    // At one em per ideograph, 20 of them need 220 points at size 11 and 140 at size 7, and the
    // middle name lands between. The long one stops at 7 and is cut to 40 characters, the last
    // being the ellipsis.
    request.set("品名", std::vector<std::string>{"短", repeat("龍", 20), repeat("龍", 300)});
    make(request);
    EXPECT_EQ(fill("{{品名1}}").font_size_pt, 11);
    EXPECT_LT(fill("{{品名2}}").font_size_pt, 11);  // 20 ideographs do not fit at 11 points
    EXPECT_GT(fill("{{品名2}}").font_size_pt, 7);
    EXPECT_EQ(fill("{{品名3}}").font_size_pt, 7);  // the floor: the text wraps in its cell
    EXPECT_EQ(fill("{{品名3}}").text, repeat("龍", 39) + "…");
}

TEST_F(ReceiptFillsTest, TheSellerBlockSharesOneSize) {
    settings_.seller.address = "臺北市中正區某某里某某路一段一百二十三巷四十五弄六十七號八樓之九";
    make(sample_request());
    const double size = fill("{{賣方地址}}").font_size_pt;
    // Shows that the long address did shrink; without this, the equal sizes below would prove
    // nothing about sharing.
    EXPECT_LT(size, 10.5);
    for (const char* placeholder : {"{{賣方名稱}}", "{{賣方統一編號}}", "{{賣方電話}}"}) {
        EXPECT_EQ(fill(placeholder).font_size_pt, size);
    }
}

// A figure's width in points at its fill's size, and its cell's.
struct Fit {
    double text_pt;
    double cell_pt;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from ReceiptFillsTest.
class FigureFit : public ReceiptFillsTest, public ::testing::WithParamInterface<int> {
  protected:
    Fit fit(const std::string& placeholder) {
        const TemplateFill& figure = fill(placeholder);
        EXPECT_GE(figure.font_size_pt, kFigureFloorPt) << placeholder;
        // Width in ems times the font size gives points: a text of 5 ems at size 11 takes 55.
        return {text_width_ems(decode_utf8(figure.text)) * figure.font_size_pt,
                cell_of(placeholder).width_pt};
    }
};

// Every figure of 1 to 20 digits keeps to its cell on one line, as quantity, unit price, line
// amount and total alike.
TEST_P(FigureFit, FiguresUpToTwentyDigitsKeepToTheirCells) {
    const std::string digits(static_cast<std::size_t>(GetParam()), '9');
    ReceiptRequest request = sample_request();
    request.set("品名", std::vector<std::string>{"單價長", "數量長"});
    // One factor is 1 in each line, so the digits come back unchanged as a quantity, a unit price
    // and both amounts. The total is twice that and one digit longer, as in 9 + 9 = 18.
    request.set("數量", numbers({"1", digits.c_str()}));
    request.set("單件價格", numbers({digits.c_str(), "1"}));
    make(request);
    for (const char* placeholder : {"{{數量2}}", "{{單價1}}", "{{金額1}}", "{{金額2}}"}) {
        EXPECT_EQ(fill(placeholder).text, grouped_digits(mpz_class(digits)));
        const Fit figure = fit(placeholder);
        EXPECT_LE(figure.text_pt, figure.cell_pt) << placeholder;
    }
    const Fit total = fit("{{合計}}");
    EXPECT_LE(total.text_pt, total.cell_pt);
    // The capital line shares its cell with its label.
    const TemplateFill& capital = fill("{{大寫金額}}");
    // The label and its full-width blank are measured along with the words; measured alone, the
    // words could pass and still wrap.
    EXPECT_LE(text_width_ems(decode_utf8("總計　" + capital.text)) * capital.font_size_pt,
              cell_of("{{大寫金額}}").width_pt);
    EXPECT_GE(capital.font_size_pt, kCapitalFloorPt);
}

INSTANTIATE_TEST_SUITE_P(Digits, FigureFit, ::testing::Range(1, 21));

TEST_F(ReceiptFillsTest, AShortFigureKeepsItsSizeAndALongOneShrinks) {
    ReceiptRequest request = sample_request();
    // Each price gets a size of its own, although they share a column. The third line's amount is
    // twice its price, 21 digits, and still fits.
    request.set("單件價格", numbers({"10", "25", "99999999999999999999"}));
    make(request);
    EXPECT_EQ(fill("{{單價1}}").font_size_pt, 11);
    EXPECT_EQ(fill("{{單價3}}").font_size_pt, kFigureFloorPt);
}

// Figures too long for their cells at the floor refuse the receipt, naming the figure.
TEST_F(ReceiptFillsTest, FiguresTooLongForTheirCellsAreRefused) {
    struct Case {
        std::vector<const char*> quantities, prices;
        const char* named;
    };
    // The cases keep pointers into these two strings, so the strings have to outlive the list.
    const std::string digits21(21, '9');
    const std::string digits20(20, '9');
    const std::vector<Case> cases = {
        {{"1"}, {digits21.c_str()}, "the unit price of line 1"},
        {{"1", digits21.c_str()}, {"1", "1"}, "the quantity of line 2"},
        {{digits20.c_str()}, {digits20.c_str()}, "the amount of line 1"},
        {{"1", "1", "1", "1", "1", "1", "1"},
         {"-99999999999999999999999", "-99999999999999999999999", "-99999999999999999999999",
          "-99999999999999999999999", "-99999999999999999999999", "-99999999999999999999999",
          "-99999999999999999999999"},
         "the unit price of line 1"},
    };
    for (const Case& c : cases) {
        ReceiptRequest request = sample_request();
        request.set("品名", std::vector<std::string>(c.quantities.size(), "貨"));
        std::vector<channels::WholeNumber> quantities, prices;
        for (const char* q : c.quantities) {
            quantities.push_back({q});
        }
        for (const char* p : c.prices) {
            prices.push_back({p});
        }
        request.set("數量", quantities);
        request.set("單件價格", prices);
        try {
            make(request);
            // Records the failure and goes on to the next case, where FAIL would leave the test.
            ADD_FAILURE() << "no refusal for " << c.named;
        } catch (const UnprintableAmount& refused) {
            EXPECT_THAT(refused.what(), HasSubstr(c.named));
            EXPECT_THAT(refused.what(), HasSubstr("does not fit"));
        }
    }
}

// A total too long for its cell, from lines that each fit (24 digits each, 25 in all).
TEST_F(ReceiptFillsTest, ATotalTooLongForItsCellIsRefused) {
    ReceiptRequest request = sample_request();
    const std::string digits(20, '9');
    request.set("品名", std::vector<std::string>(7, "貨"));
    // 9999 × 99999999999999999999 is 999899999999999999990001, which fits its cell; seven of them
    // come to about 7 × 10^24, which does not.
    request.set("數量", numbers({"9999", "9999", "9999", "9999", "9999", "9999", "9999"}));
    request.set("單件價格", numbers({digits.c_str(), digits.c_str(), digits.c_str(), digits.c_str(),
                                     digits.c_str(), digits.c_str(), digits.c_str()}));
    EXPECT_THROW(
        {
            try {
                make(request);
            } catch (const UnprintableAmount& refused) {
                EXPECT_THAT(refused.what(), HasSubstr("the total, \""));
                // Rethrown so that EXPECT_THROW sees the exception once its message is checked;
                // swallowed here, it would count as not thrown.
                throw;
            }
        },
        UnprintableAmount);
}

// Without a cell to measure (a template that puts its placeholders in body paragraphs) the
// preferred sizes stand.
TEST_F(ReceiptFillsTest, WithoutCellsThePreferredSizesStand) {
    ReceiptRequest request = sample_request();
    request.set("單件價格", numbers({"10", "25", "99999999999999999999"}));
    // Bypasses make, which passes the shipped cells. With those the same 20-digit price drops to
    // the floor; with an empty list it keeps size 11.
    fills_ = receipt_fills(read_receipt_content(request), settings_, "20250104-003", {});
    EXPECT_EQ(fill("{{單價3}}").font_size_pt, 11);
    EXPECT_EQ(fill("{{大寫金額}}").font_size_pt, 12);
}

TEST(CapitalTotalText, RefusesATotalThatHasNoNumeralWords) {
    EXPECT_EQ(capital_total_text(mpz_class("12300")), "新臺幣壹萬貳仟參佰元整");
    EXPECT_EQ(capital_total_text(mpz_class("-5")), "新臺幣負伍元整");
    // The amount is 10^48, a 1 and 48 zeros. It is refused with the same exception type as a
    // figure too long for its cell, so one handler covers both.
    EXPECT_THROW(capital_total_text(mpz_class("1" + std::string(48, '0'))), UnprintableAmount);
}

}  // namespace
}  // namespace kestrune::receipt
