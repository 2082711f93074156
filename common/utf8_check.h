// Strict UTF-8 check: texts going into and coming out of encryption, and document parts.
// Decoded by the one decoder, common/utf8.h.
#pragma once

#include <string_view>

namespace kestrune {

// True when `bytes` is well-formed UTF-8 (RFC 3629): shortest forms only, no surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF. The empty text and U+0000 are valid.
bool is_valid_utf8(std::string_view bytes);

}  // namespace kestrune
