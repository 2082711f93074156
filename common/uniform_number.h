// The check of a Taiwanese uniform number (統一編號), the Ministry of Finance rule. One check for
// both numbers a receipt carries: the seller's (the host's settings) and the buyer's (the window).
//
//   eight digits d1..d8; multiply them by 1, 2, 1, 2, 1, 2, 4, 1; add the digits of each product
//   (a product is at most 36, so "the digits" are its tens and its units); the number is valid
//   when that sum is divisible by 5.
//
// Divisible by 5 is the rule since April 2023, when numbers ran short; every number valid under
// the older divisible-by-10 rule stays valid. The seventh digit is weighted 4, so a 7 there gives
// 28, whose digits add up to 10 and then to 1: when d7 is 7, the number is also valid when the
// sum taken with 0 or with 1 for that place is divisible by 5.
//
// Worked examples (sums with 2 + 8 = 10 for a seventh digit 7):
//   04595257  products 0 8 5 18 5 4 20 7, digit sums 0+8+5+9+5+4+2+7 = 40: valid
//   04595252  sum 35: valid only under the new rule
//   12345675  seventh digit 7, sum 39: with 0 for that place 29, with 1 it is 30: valid
//   12345670  seventh digit 7, sum 34: with 1 for that place 25: valid only under the new rule
//   12345678  seventh digit 7, sum 42: 32 or 33 with 0 or 1: not valid
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Whether `number` is eight ASCII digits passing the check above.
bool is_valid_uniform_number(std::string_view number);

// Why `number` is not a uniform number, in plain Traditional Chinese for the operator, or
// nullopt when it is one. `number` is the text as typed (UTF-8), without surrounding blanks.
std::optional<std::string> uniform_number_problem(std::string_view number);

}  // namespace kestrune
