// UTF-8: the one decoder of the project, on ICU's U8_NEXT.
//
// Well-formed means RFC 3629: shortest forms only, no surrogates (U+D800..U+DFFF), nothing above
// U+10FFFF, no sequence cut off by the end of the text. The empty text and U+0000 are
// well-formed. Everything that reads UTF-8 byte by byte (the strict check in utf8_check.h, the
// XML character check, whole-number reading, the receipt's character counts) goes through
// decode_utf8_at, so they agree on what is UTF-8.
//
// Thread rule: plain functions without state.
#pragma once

#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The code point replacing each byte that is not UTF-8 in decode_utf8.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step of decoding: the code point that starts at a byte, and where the next one starts.
struct Utf8Step {
    std::optional<char32_t> code;  // nullopt: the byte does not start a well-formed sequence
    std::size_t next;              // the byte after the sequence; after the byte when nullopt
};

// Decodes the sequence starting at byte `at` of `bytes`. REQUIRES: at < bytes.size().
// Inline: the checks of whole document parts call it for every character that is not ASCII.
inline Utf8Step decode_utf8_at(std::string_view bytes, std::size_t at) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto lead = data[at];
    if (lead < 0x80) {
        return {lead, at + 1};
    }
    // U8_NEXT reads at most four bytes: hand it no more, so its int32_t offsets never overflow
    // whatever the text's length.
    const auto length = static_cast<int32_t>(std::min<std::size_t>(bytes.size() - at, 4));
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(data + at, i, length, c);
    if (c < 0) {
        return {std::nullopt, at + 1};
    }
    return {static_cast<char32_t>(c), at + static_cast<std::size_t>(i)};
}

// The code points of `bytes`, or nullopt when `bytes` is not well-formed.
std::optional<std::u32string> decode_utf8_strict(std::string_view bytes);

// The code points of `bytes`; each byte that does not start a well-formed sequence (a stray
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF, a cut-off
// sequence) gives one U+FFFD, so the result is always valid.
std::u32string decode_utf8(std::string_view bytes);

// `text` in UTF-8. REQUIRES: every code point is a Unicode scalar value.
std::string encode_utf8(std::u32string_view text);

}  // namespace kestrune
