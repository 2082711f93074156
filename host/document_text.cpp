/*
 * Turns a text into its form for the receipt document, working on code points so that the limit
 * never splits a UTF-8 sequence.
 */
#include "host/document_text.h"

#include <array>

#include "host/utf8_text.h"

namespace kestrune::receipt {

namespace {

constexpr std::array<std::u32string_view, 2> kEngineMarkers = {U"$$$page$$$", U"__remark__"};
constexpr char32_t kZeroWidthSpace = 0x200B;

}  // namespace

std::string document_text(std::string_view text, std::size_t max_characters) {
    std::u32string shown;
    for (const char32_t c : decode_utf8(text)) {
        if (c == U'\t' || c == U'\n' || c == U'\r') {
            shown.push_back(U' ');
        } else {
            shown.push_back(c);
        }
    }
    for (const std::u32string_view marker : kEngineMarkers) {
        for (std::size_t at = shown.find(marker); at != std::u32string::npos;
             at = shown.find(marker, at + 1)) {
            // The marker is now broken, so searching on from at + 1 finds the next one, not this
            // one again.
            shown.insert(at + 1, 1, kZeroWidthSpace);
        }
    }
    // Inserted spaces count too: "__remark__" has become 11 long, so a limit of 10 cuts it.
    if (shown.size() > max_characters) {
        shown.resize(max_characters);
        shown.back() = U'…';
    }
    return encode_utf8(shown);
}

}  // namespace kestrune::receipt
