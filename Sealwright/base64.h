// Base64 in the two alphabets of RFC 4648, always with "=" padding, as the tokens use it.
//
// Encoding writes one line: no line breaks, padding to a multiple of 4 characters.
// Decoding is strict, so every token has exactly one spelling and nothing is guessed:
//   - the length is a multiple of 4 (the empty text decodes to no bytes);
//   - every character before the padding belongs to the chosen alphabet; white space, line
//     breaks and the other alphabet's "+/" or "-_" are rejected, not skipped;
//   - "=" appears only as the last one or two characters, as many as the length requires;
//   - the unused low bits of the last character before "=" are zero.
// Every standard encoder (RFC 4648 without line wrapping) writes texts this decoder accepts.
#pragma once

#include <string>
#include <string_view>

namespace sealwright {

enum class Base64Alphabet {
    standard,  // A-Z a-z 0-9 + /   (RFC 4648 section 4)
    url_safe,  // A-Z a-z 0-9 - _   (RFC 4648 section 5)
};

std::string encode_base64(std::string_view bytes, Base64Alphabet alphabet);

// Decodes `text`. On malformed input throws std::invalid_argument whose message starts with
// "bad Base64 in " + `what` (e.g. "the RSA token") and says what is wrong and where.
std::string decode_base64(std::string_view text, Base64Alphabet alphabet, std::string_view what);

}  // namespace sealwright
