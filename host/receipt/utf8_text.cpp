#include "host/receipt/utf8_text.h"

namespace kestrune::receipt {

double text_width_ems(std::u32string_view text) {
    double width = 0;
    for (const char32_t c : text) {
        // Hangul Jamo, CJK punctuation and ideographs, Hangul syllables, compatibility
        // ideographs, full-width forms, and the supplementary ideograph planes.
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        width += wide ? 1.0 : 0.5;
    }
    return width;
}

}  // namespace kestrune::receipt
