/*
 * Checks the two ways an amount is written on a receipt, in capital numerals and in digits with
 * commas, against tables of cases. Amounts are kept as decimal text and become mpz_class only in
 * the test bodies, because many of them exceed 64 bits. Each table has its own case type and a
 * printer that shows a failing case by its amount.
 */
#include "host/receipt/capital_numerals.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace kestrune::receipt {
namespace {

struct NumeralCase {
    std::string amount;                // decimal
    std::optional<std::string> words;  // nothing: too large for words
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// NumeralCase.
void PrintTo(const NumeralCase& c, std::ostream* out) {
    *out << c.amount;
}

// The exponent must not be negative: it would turn into a huge length and std::string would throw.
std::string power_of_ten(int exponent) {
    return "1" + std::string(exponent, '0');
}

class CapitalAmountText : public ::testing::TestWithParam<NumeralCase> {};

TEST_P(CapitalAmountText, ReadsAsOnAReceipt) {
    EXPECT_EQ(capital_amount_text(mpz_class(GetParam().amount)), GetParam().words);
}

// Digits are read in groups of four: 12300 is 1 and 2300, so 壹萬 and then 貳仟參佰. A gap of zeros
// before lower digits gives a single 零, as in 10010, but 10001000 has none because its lower group
// fills all four places. Twelve groups is the limit: 48 nines still have words, and 10 to the 48th
// has none.
INSTANTIATE_TEST_SUITE_P(
    Amounts, CapitalAmountText,
    ::testing::Values(
        NumeralCase{"0", "零元整"}, NumeralCase{"7", "柒元整"}, NumeralCase{"10", "壹拾元整"},
        NumeralCase{"15", "壹拾伍元整"}, NumeralCase{"101", "壹佰零壹元整"},
        NumeralCase{"110", "壹佰壹拾元整"}, NumeralCase{"1001", "壹仟零壹元整"},
        NumeralCase{"1010", "壹仟零壹拾元整"}, NumeralCase{"2730", "貳仟柒佰參拾元整"},
        NumeralCase{"12300", "壹萬貳仟參佰元整"}, NumeralCase{"10010", "壹萬零壹拾元整"},
        NumeralCase{"100000", "壹拾萬元整"}, NumeralCase{"100010", "壹拾萬零壹拾元整"},
        NumeralCase{"999999", "玖拾玖萬玖仟玖佰玖拾玖元整"}, NumeralCase{"1000000", "壹佰萬元整"},
        NumeralCase{"10001000", "壹仟萬壹仟元整"}, NumeralCase{"100000001", "壹億零壹元整"},
        NumeralCase{"1234567890", "壹拾貳億參仟肆佰伍拾陸萬柒仟捌佰玖拾元整"},
        NumeralCase{"1000000000005", "壹兆零伍元整"},
        NumeralCase{"100000000000000000", "壹拾京元整"}, NumeralCase{"-100", "負壹佰元整"},
        NumeralCase{"-12300", "負壹萬貳仟參佰元整"},
        // Totals of twenty digits and more: what the shipped template's cells still hold.
        NumeralCase{std::string(20, '9'),
                    "玖仟玖佰玖拾玖京玖仟玖佰玖拾玖兆玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬"
                    "玖仟玖佰玖拾玖元整"},
        NumeralCase{power_of_ten(20), "壹垓元整"},
        NumeralCase{"100000000000000000001", "壹垓零壹元整"},
        NumeralCase{"-" + power_of_ten(23), "負壹仟垓元整"},
        NumeralCase{power_of_ten(24), "壹秭元整"}, NumeralCase{power_of_ten(44), "壹載元整"},
        NumeralCase{std::string(48, '9'),
                    "玖仟玖佰玖拾玖載玖仟玖佰玖拾玖正玖仟玖佰玖拾玖澗玖仟玖佰玖拾玖溝"
                    "玖仟玖佰玖拾玖穰玖仟玖佰玖拾玖秭玖仟玖佰玖拾玖垓玖仟玖佰玖拾玖京"
                    "玖仟玖佰玖拾玖兆玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖元整"},
        NumeralCase{power_of_ten(48), std::nullopt},
        NumeralCase{"-" + power_of_ten(60), std::nullopt}));

struct GroupingCase {
    std::string amount;
    std::string digits;
};

void PrintTo(const GroupingCase& c, std::ostream* out) {
    *out << c.amount;
}

class GroupedDigits : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(GroupedDigits, PutsACommaBetweenThousands) {
    EXPECT_EQ(grouped_digits(mpz_class(GetParam().amount)), GetParam().digits);
}

// The sign must not count as a digit: -100 has three digits and takes no comma.
INSTANTIATE_TEST_SUITE_P(
    Amounts, GroupedDigits,
    ::testing::Values(GroupingCase{"0", "0"}, GroupingCase{"999", "999"},
                      GroupingCase{"1000", "1,000"}, GroupingCase{"-1234567", "-1,234,567"},
                      GroupingCase{"-100", "-100"},
                      GroupingCase{"123456789012345678901", "123,456,789,012,345,678,901"}));

}  // namespace
}  // namespace kestrune::receipt
