// Whole-number reading: the one way a typed text or a version part becomes a number.
//
// A whole number is, after surrounding white space (Unicode White_Space) is ignored, an
// optional "+" or "-" followed by one or more decimal digits: ASCII digits or any other
// Unicode decimal digit (general category Nd: full-width, Arabic-Indic, Devanagari, ...),
// with single underscores allowed only between two digits. Its value is exact, of any size.
// Everything else is not a whole number: the empty text, blanks only, inner blanks,
// "1.5", "1__0", "_1", "1_", "+-1", a lone sign, and text that is not valid UTF-8.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <string_view>

namespace kestrune {

// Reads `text` (UTF-8). Returns the value, or nothing when `text` is not a whole number.
std::optional<mpz_class> read_whole_number(std::string_view text);

}  // namespace kestrune
