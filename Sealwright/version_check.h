// Comparison of dotted version texts such as "3.0.19" and "42.0.3".
#pragma once

#include <string_view>

namespace sealwright {

// True exactly when `version_A` is later than `version_B`. Both are split at every "." and each
// part is read as a whole number (kestrune::read_whole_number: surrounding blanks, a sign,
// Unicode digits and single underscores between digits are allowed); the lists are compared
// from the left, equal lists meaning "not later".
// Throws std::invalid_argument with the message
//   "兩個版本的格式長度不一致。version_A == <A> version_B == <B>"
// when the part counts differ, and an invalid_argument naming the part when one is not a whole
// number.
bool version_comparison(std::string_view version_A, std::string_view version_B);

}  // namespace sealwright
