// Strict UTF-8 check for plain texts going in and decrypted bytes coming out.
#pragma once

#include <string_view>

namespace sealwright {

// True when `bytes` is well-formed UTF-8 (RFC 3629): shortest forms only, no surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF. The empty text and U+0000 are valid.
bool is_valid_utf8(std::string_view bytes);

}  // namespace sealwright
