#include "host/receipt/receipt_text.h"

#include <array>

#include "common/xml_chars.h"

namespace kestrune::receipt {

namespace {

constexpr std::array<std::u32string_view, 2> kEngineMarkers = {U"$$$page$$$", U"__remark__"};
constexpr char32_t kZeroWidthSpace = 0x200B;

// What no text of ours carries: what XML cannot carry at all (the C0 controls but tab, line feed
// and carriage return; U+FFFE, U+FFFF), and DEL and the C1 controls, which would only show as
// boxes.
bool is_dropped(char32_t c) {
    return !is_xml_char(c) || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::u32string clean_text(std::string_view text) {
    std::u32string clean = decode_utf8(text);
    std::erase_if(clean, is_dropped);
    return clean;
}

std::string document_text(std::u32string_view text, std::size_t max_characters) {
    std::u32string shown;
    shown.reserve(text.size());
    for (const char32_t c : text) {
        shown.push_back(c == U'\t' || c == U'\n' || c == U'\r' ? U' ' : c);
    }
    for (const std::u32string_view marker : kEngineMarkers) {
        for (std::size_t at = shown.find(marker); at != std::u32string::npos;
             at = shown.find(marker, at + 1)) {
            shown.insert(at + 1, 1, kZeroWidthSpace);
        }
    }
    if (shown.size() > max_characters) {
        shown.resize(max_characters);
        shown.back() = U'…';
    }
    return encode_utf8(shown);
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
        width += wide ? 1.0 : 0.5;
    }
    return width;
}

}  // namespace kestrune::receipt
