// Amounts in Chinese capital numerals, the form receipts and cheques use so that a figure cannot
// be altered by adding a stroke: 12300 -> "壹萬貳仟參佰元整".
//
// Digits 零壹貳參肆伍陸柒捌玖 with the place words 拾佰仟 inside a group of four digits, and one
// group word per four further digits: 萬 (10^4), 億 (10^8), 兆 (10^12), then the traditional
// 京 垓 秭 穰 溝 澗 正 載 up to 10^44. "拾" keeps its 壹 (10 -> "壹拾元整"); one 零 stands for
// any run of zeros between two non-zero digits, also across an all-zero group
// (100000001 -> "壹億零壹元整"), and trailing zeros are silent.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <string>

namespace kestrune::receipt {

// The largest magnitude written in words is 10^48 - 1 (9999 載 ... ).
// Returns the amount in capital numerals followed by "元整"; a negative amount gets the prefix
// "負" ("負壹佰元整"). Returns nothing when |amount| >= 10^48: no group word is left for it.
std::optional<std::string> capital_amount_text(const mpz_class& amount);

// The amount in digits with a comma between groups of three: "12,300", "-1,000", "0".
std::string grouped_digits(const mpz_class& amount);

}  // namespace kestrune::receipt
