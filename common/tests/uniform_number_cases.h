// One table of valid and invalid uniform numbers: the older divisible-by-10 rule, numbers valid
// only under the divisible-by-5 rule, the seventh digit 7, and texts that are no number at all.
// Checked against the rule itself and through the seller settings dialog.
#pragma once

#include <ostream>

namespace kestrune::testing {

struct NumberCase {
    const char* number;
    bool valid;
    const char* why;
};

inline void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.number << " (" << c.why << ")";
}

inline constexpr NumberCase kNumberCases[] = {
    // Valid under the older rule (sum divisible by 10), so under the new one too.
    {"04595257", true, "sum 40"},
    {"22099131", true, "sum 30"},
    {"96979933", true, "sum 50"},
    // Valid only under the divisible-by-5 rule.
    {"04595252", true, "sum 35, new rule"},
    {"11111112", true, "sum 15, new rule"},
    // Seventh digit 7: 28 counts as 10, or as 0 or 1.
    {"10458575", true, "7th digit 7, sum 30"},
    {"10458574", true, "7th digit 7, sum 29: 20 with 1 for that place"},
    {"12345675", true, "7th digit 7, sum 39: 30 with 1 for that place"},
    {"11111171", true, "7th digit 7, sum 20"},
    {"10458570", true, "7th digit 7, sum 25, new rule"},
    {"12345670", true, "7th digit 7, sum 34: 25 with 1, new rule only"},
    // Invalid.
    {"04595253", false, "sum 36"},
    {"22099132", false, "sum 31"},
    {"11111111", false, "sum 14"},
    {"43215679", false, "sum 41"},
    {"12345678", false, "7th digit 7, sum 42: 32 or 33"},
    {"00000071", false, "7th digit 7, sum 11: 1 or 2"},
    {"00000077", false, "7th digit 7, sum 17: 7 or 8"},
    // Not eight ASCII digits.
    {"0459525", false, "seven digits"},
    {"045952570", false, "nine digits"},
    {"0459525a", false, "a letter"},
    {"0459 5257", false, "a blank inside"},
    {"０４５９５２５７", false, "full-width digits"},
    {"-4595257", false, "a sign"},
};

}  // namespace kestrune::testing
