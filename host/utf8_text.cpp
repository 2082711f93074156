/*
 * Converts UTF-8 bytes to code points and back, and estimates how wide the code points are when
 * set in type. Callers decode first, then measure or cut the code points, and encode the result.
 * The functions share no state. Decoding accepts any bytes and puts U+FFFD where they are
 * malformed, so its output always meets the precondition of encoding.
 */
#include "host/utf8_text.h"

namespace kestrune::receipt {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

// Reads one sequence at a time: the lead byte gives the length and its own bits, and each
// continuation byte adds six more. For 買 (E8 B2 B7) the value goes 0x8, 0x232, 0x8CB7.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, value = lead & 0x07, minimum = 0x10000;
        }
        // A length still 0 means a stray continuation byte or a lead of F8 and above. The size
        // test must come before the loop, which reads text[i + k] without checking again.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            valid = is_continuation(byte);
            value = (value << 6) | (byte & 0x3F);
        }
        // Refuses what has the right shape but no legal value: C0 80 gives 0, below the minimum of
        // 0x80 for two bytes, and F4 90 80 80 gives 0x110000.
        valid =
            valid && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        if (valid) {
            out.push_back(value);
            i += length;
        } else {
            out.push_back(kReplacement);
            // Moves on by one byte, not by the whole length, so a good character after a broken
            // lead survives: E8 41 gives U+FFFD and then A.
            ++i;
        }
    }
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    // A lower bound only; the string grows when characters need more than one byte.
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

double text_width_ems(std::u32string_view text) {
    double width = 0;
    for (const char32_t c : text) {
        // Hangul Jamo, CJK punctuation and ideographs, Hangul syllables, compatibility
        // ideographs, full-width forms, and the supplementary ideograph planes.
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        // 陳A1 comes to 1 + 0.5 + 0.5 = 2 ems. U+FFFD lies outside the wide ranges and counts as a
        // half.
        width += wide ? 1.0 : 0.5;
    }
    return width;
}

}  // namespace kestrune::receipt
