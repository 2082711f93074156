// The uniform-number check over the table of valid and invalid numbers (uniform_number_cases.h).
#include "common/uniform_number.h"

#include <gtest/gtest.h>

#include "common/tests/uniform_number_cases.h"

namespace kestrune {
namespace {

class UniformNumber : public ::testing::TestWithParam<testing::NumberCase> {};

// Asks both functions about each number of the shared table: a problem must be reported exactly
// when the number is invalid, so the two can't drift apart.
TEST_P(UniformNumber, FollowsTheCheckDigitRule) {
    const testing::NumberCase& c = GetParam();
    EXPECT_EQ(is_valid_uniform_number(c.number), c.valid);
    EXPECT_EQ(uniform_number_problem(c.number).has_value(), !c.valid);
}

INSTANTIATE_TEST_SUITE_P(Numbers, UniformNumber, ::testing::ValuesIn(testing::kNumberCases));

// Eight full-width digits take 24 bytes in UTF-8, yet the complaint is about the kind of character
// and not the count. The check digit is blamed only for eight ASCII digits, as with "04595253",
// whose sum is 36.
TEST(UniformNumberProblem, SaysWhatIsWrongInChinese) {
    EXPECT_EQ(uniform_number_problem(""), "統一編號是 8 位數字，這裡有 0 位");
    EXPECT_EQ(uniform_number_problem("0459525"), "統一編號是 8 位數字，這裡有 7 位");
    EXPECT_EQ(uniform_number_problem("0459525a"), "統一編號只能有數字（半形 0 到 9）");
    EXPECT_EQ(uniform_number_problem("０４５９５２５７"), "統一編號只能有數字（半形 0 到 9）");
    EXPECT_EQ(uniform_number_problem("04595253"), "統一編號的檢查碼不符，請再核對一次");
    EXPECT_EQ(uniform_number_problem("04595257"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
