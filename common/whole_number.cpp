/*
 * Decodes the text, trims it, takes the sign and rewrites each digit as ASCII, so GMP parses a
 * plain string; any refusal gives nullopt.
 */
#include "common/whole_number.h"

#include <unicode/uchar.h>

#include <string>
#include <vector>

#include "common/utf8.h"

namespace kestrune {
namespace {

// -1 marks anything outside category Nd; full-width U+FF15 gives 5.
int decimal_digit(UChar32 c) {
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
}

}  // namespace

std::optional<mpz_class> read_whole_number(std::string_view text) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    const auto points = decode_utf8_strict(text);
    if (!points) {
        return std::nullopt;
    }
    size_t begin = 0;
    size_t end = points->size();
    while (begin < end && u_isUWhiteSpace((*points)[begin])) {
        ++begin;
    }
    while (end > begin && u_isUWhiteSpace((*points)[end - 1])) {
        --end;
    }

    std::string digits;
    if (begin < end && ((*points)[begin] == '+' || (*points)[begin] == '-')) {
        if ((*points)[begin] == '-') {
            // Only the minus is kept: GMP's parser takes a leading '-' but not a '+'.
            digits.push_back('-');
        }
        ++begin;
    }
    bool after_digit = false;  // an underscore must follow a digit and precede one
    for (size_t i = begin; i < end; ++i) {
        const UChar32 c = (*points)[i];
        if (c == '_') {
            if (!after_digit) {
                return std::nullopt;
            }
            // Clearing the flag makes the second underscore of "1__0" fail, while "1_0" goes on to
            // give "10".
            after_digit = false;
            continue;
        }
        const int value = decimal_digit(c);
        if (value < 0) {
            return std::nullopt;
        }
        digits.push_back(static_cast<char>('0' + value));
        after_digit = true;
    }
    if (!after_digit) {  // no digit at all, or a trailing underscore
        return std::nullopt;
    }
    // By now digits holds at least one digit after any minus, so GMP accepts it; the explicit base
    // reads "010" as 10, not octal 8.
    return mpz_class(digits, 10);
}

}  // namespace kestrune
