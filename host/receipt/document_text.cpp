#include "host/receipt/document_text.h"

#include <array>

#include "common/xml_chars.h"
#include "host/receipt/utf8_text.h"

namespace kestrune::receipt {

namespace {

constexpr std::array<std::u32string_view, 2> kEngineMarkers = {U"$$$page$$$", U"__remark__"};
constexpr char32_t kZeroWidthSpace = 0x200B;

// What cannot stand in the document, or would only show as a box: controls (C0, DEL, C1) and
// what XML cannot carry at all (U+FFFE, U+FFFF).
bool is_dropped(char32_t c) {
    return !is_xml_char(c) || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string document_text(std::string_view text, std::size_t max_characters) {
    std::u32string clean;
    for (const char32_t c : decode_utf8(text)) {
        if (c == U'\t' || c == U'\n' || c == U'\r') {
            clean.push_back(U' ');
        } else if (!is_dropped(c)) {
            clean.push_back(c);
        }
    }
    for (const std::u32string_view marker : kEngineMarkers) {
        for (std::size_t at = clean.find(marker); at != std::u32string::npos;
             at = clean.find(marker, at + 1)) {
            clean.insert(at + 1, 1, kZeroWidthSpace);
        }
    }
    if (clean.size() > max_characters) {
        clean.resize(max_characters);
        clean.back() = U'…';
    }
    return encode_utf8(clean);
}

}  // namespace kestrune::receipt
