// UTF-8 text as code points and back, for the few places that must look at characters rather
// than bytes (file names, text fitted into a receipt's cells).
#pragma once

#include <string>
#include <string_view>

namespace kestrune::receipt {

// The code points of `text`. A byte sequence that is not valid UTF-8 (stray continuation
// bytes, overlong forms, surrogates, values above U+10FFFF, a cut-off sequence) gives one
// U+FFFD per offending byte, so the result is always valid.
std::u32string decode_utf8(std::string_view text);

// `text` in UTF-8. REQUIRES: every code point is a Unicode scalar value.
std::string encode_utf8(std::u32string_view text);

// The width of `text` in ems when set in a CJK font: one for a wide (East Asian) character, a
// half for anything else. An estimate, good enough to choose a font size that fits a cell.
double text_width_ems(std::u32string_view text);

}  // namespace kestrune::receipt
