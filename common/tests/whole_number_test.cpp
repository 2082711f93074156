/*
 * Checks which texts read_whole_number takes as a whole number and what value it gives them. A
 * table pairs each text with the decimal form of its value, or with nothing when it must be
 * refused, and one parameterised test runs over the table. Values are compared as decimal text
 * because they may be larger than any built-in integer, and a last test multiplies two such
 * values.
 */
#include "common/whole_number.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> value;  // decimal text of the expected value; nothing: refused
};

// Gives 9, then 1, 2, 3 and so on through the last digits of 1 to 199. The leading 9 matters: a
// leading zero would be dropped in reading, and the text would not come back unchanged.
std::string two_hundred_digits() {
    std::string digits = "9";
    for (int i = 1; i < 200; ++i) {
        digits.push_back(static_cast<char>('0' + i % 10));
    }
    return digits;
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores. In the last row the literal is split after "\0" because "\02" would be read as one
// octal escape, and the length 3 keeps the text from ending at the NUL.
const Case kCases[] = {
    {"plain", "42", "42"},
    {"zero", "0", "0"},
    {"leading_zeros", "007", "7"},
    {"plus_sign", "+5", "5"},
    {"minus_sign", "-60", "-60"},
    {"minus_zero", "-0", "0"},
    {"blanks_around", "  12\t\n", "12"},
    {"ideographic_space_around", "\u300012\u3000", "12"},
    {"no_break_and_line_separator_around", "\u00a07\u2028", "7"},
    {"full_width_digits", "\uff11\uff12\uff13", "123"},
    {"full_width_with_sign", "-\uff15", "-5"},
    {"arabic_indic_digits", "\u0661\u0662", "12"},
    {"devanagari_digits", "\u0967\u0966", "10"},
    {"mixed_scripts", "1\uff12\u0663", "123"},
    {"underscore_between_digits", "1_000_000", "1000000"},
    {"underscore_between_full_width", "\uff11_\uff12", "12"},
    {"two_hundred_digits", two_hundred_digits(), two_hundred_digits()},
    {"empty", "", std::nullopt},
    {"blanks_only", "   ", std::nullopt},
    {"ideographic_space_only", "\u3000", std::nullopt},
    {"lone_plus", "+", std::nullopt},
    {"lone_minus", "-", std::nullopt},
    {"two_signs", "+-1", std::nullopt},
    {"sign_after_blank_inside", "- 1", std::nullopt},
    {"inner_blank", "1 2", std::nullopt},
    {"inner_ideographic_space", "1\u30002", std::nullopt},
    {"decimal_point", "1.5", std::nullopt},
    {"comma_grouping", "1,000", std::nullopt},
    {"leading_underscore", "_1", std::nullopt},
    {"underscore_after_sign", "-_1", std::nullopt},
    {"trailing_underscore", "1_", std::nullopt},
    {"double_underscore", "1__0", std::nullopt},
    {"lone_underscore", "_", std::nullopt},
    {"letters", "abc", std::nullopt},
    {"hex_prefix", "0x10", std::nullopt},
    {"exponent", "1e3", std::nullopt},
    {"superscript_two_is_not_decimal", "\u00b2", std::nullopt},
    {"roman_numeral_is_not_decimal", "\u2167", std::nullopt},
    {"chinese_numeral_is_not_decimal", "\u4e09", std::nullopt},
    {"invalid_utf8", "1\xff", std::nullopt},
    {"nul_inside",
     std::string("1\0"
                 "2",
                 3),
     std::nullopt},
};

// Found by GoogleTest through the type's namespace, so a failure shows the case's name instead of
// its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class WholeNumberTest : public testing::TestWithParam<Case> {};

TEST_P(WholeNumberTest, ReadsExactlyWhatIsAWholeNumber) {
    const Case& c = GetParam();
    const auto value = read_whole_number(c.text);
    if (c.value) {
        ASSERT_TRUE(value.has_value()) << "refused " << c.name;
        EXPECT_EQ(value->get_str(), *c.value);
    } else {
        // The message is evaluated only when the expectation fails, which means when there is a
        // value, so `value->` is never applied to an empty optional.
        EXPECT_FALSE(value.has_value()) << "read " << c.name << " as " << value->get_str();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeNumberTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Twenty nines do not fit in 64 bits. The square of 10^20 - 1 is 10^40 - 2*10^20 + 1, which has 40
// digits, so any rounding or overflow would change the text.
TEST(WholeNumber, ProductsOfLargeValuesAreExact) {
    const auto a = read_whole_number("99999999999999999999");
    const auto b = read_whole_number("99999999999999999999");
    ASSERT_TRUE(a && b);
    // GMP's C++ operators give an unevaluated expression, so the product is made an mpz_class
    // before it is turned into text.
    EXPECT_EQ(mpz_class(*a * *b).get_str(), "9999999999999999999800000000000000000001");
}

}  // namespace
}  // namespace kestrune
