// Text widths for the few places that must look at characters rather than bytes (text fitted
// into a receipt's cells). UTF-8 is decoded and encoded by common/utf8.h (kestrune::decode_utf8,
// kestrune::encode_utf8), which this header brings along.
#pragma once

#include <string>
#include <string_view>

#include "common/utf8.h"

namespace kestrune::receipt {

// The width of `text` in ems when set in a CJK font: one for a wide (East Asian) character, a
// half for anything else. An estimate, good enough to choose a font size that fits a cell.
double text_width_ems(std::u32string_view text);

}  // namespace kestrune::receipt
