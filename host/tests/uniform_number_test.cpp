// The uniform-number check over one table of valid and invalid numbers: the older divisible-by-10
// rule, numbers valid only under the divisible-by-5 rule, and the seventh digit 7.
#include "host/uniform_number.h"

#include <gtest/gtest.h>

namespace kestrune::receipt {
namespace {

struct NumberCase {
    const char* number;
    bool valid;
    const char* why;
};

void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.number << " (" << c.why << ")";
}

class UniformNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(UniformNumber, FollowsTheCheckDigitRule) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(is_valid_uniform_number(c.number), c.valid);
    EXPECT_EQ(uniform_number_problem(c.number).has_value(), !c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, UniformNumber,
    ::testing::Values(
        // Valid under the older rule (sum divisible by 10), so under the new one too.
        NumberCase{"04595257", true, "sum 40"}, NumberCase{"22099131", true, "sum 30"},
        NumberCase{"96979933", true, "sum 50"},
        // Valid only under the divisible-by-5 rule.
        NumberCase{"04595252", true, "sum 35, new rule"},
        NumberCase{"11111112", true, "sum 15, new rule"},
        // Seventh digit 7: 28 counts as 10, or as 0 or 1.
        NumberCase{"10458575", true, "7th digit 7, sum 30"},
        NumberCase{"10458574", true, "7th digit 7, sum 29: 20 with 1 for that place"},
        NumberCase{"12345675", true, "7th digit 7, sum 39: 30 with 1 for that place"},
        NumberCase{"10458570", true, "7th digit 7, sum 25, new rule"},
        NumberCase{"12345670", true, "7th digit 7, sum 34: 25 with 1, new rule only"},
        NumberCase{"11111171", true, "7th digit 7, sum 20"},
        // Invalid.
        NumberCase{"04595253", false, "sum 36"}, NumberCase{"22099132", false, "sum 31"},
        NumberCase{"11111111", false, "sum 14"}, NumberCase{"43215679", false, "sum 41"},
        NumberCase{"12345678", false, "7th digit 7, sum 42: 32 or 33"},
        NumberCase{"00000071", false, "7th digit 7, sum 11: 1 or 2"},
        NumberCase{"00000077", false, "7th digit 7, sum 17: 7 or 8"},
        // Not eight ASCII digits.
        NumberCase{"", false, "empty"}, NumberCase{"0459525", false, "seven digits"},
        NumberCase{"045952570", false, "nine digits"}, NumberCase{"0459525a", false, "a letter"},
        NumberCase{"0459 5257", false, "a blank inside"},
        NumberCase{"０４５９５２５７", false, "full-width digits"},
        NumberCase{"-4595257", false, "a sign"}));

TEST(UniformNumberProblem, SaysWhatIsWrongInChinese) {
    EXPECT_EQ(uniform_number_problem("0459525"), "統一編號是 8 位數字，這裡有 7 位");
    EXPECT_EQ(uniform_number_problem("0459525a"), "統一編號只能有數字（半形 0 到 9）");
    EXPECT_EQ(uniform_number_problem("０４５９５２５７"), "統一編號只能有數字（半形 0 到 9）");
    EXPECT_EQ(uniform_number_problem("04595253"), "統一編號的檢查碼不符，請再核對一次");
    EXPECT_EQ(uniform_number_problem("04595257"), std::nullopt);
}

}  // namespace
}  // namespace kestrune::receipt
