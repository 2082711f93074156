#include "common/utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace kestrune {

Utf8Step decode_utf8_at(std::string_view bytes, std::size_t at) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto lead = data[at];
    if (lead < 0x80) {
        return {lead, at + 1};
    }
    // U8_NEXT reads at most four bytes: hand it no more, so its int32_t offsets never overflow
    // whatever the text's length.
    const int32_t length = static_cast<int32_t>(std::min<std::size_t>(bytes.size() - at, 4));
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(data + at, i, length, c);
    if (c < 0) {
        return {std::nullopt, at + 1};
    }
    return {static_cast<char32_t>(c), at + static_cast<std::size_t>(i)};
}

std::optional<std::u32string> decode_utf8_strict(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Step step = decode_utf8_at(bytes, at);
        if (!step.code) {
            return std::nullopt;
        }
        out.push_back(*step.code);
        at = step.next;
    }
    return out;
}

std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Step step = decode_utf8_at(bytes, at);
        out.push_back(step.code.value_or(kReplacementCharacter));
        at = step.next;
    }
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        // Unchecked: the caller promises scalar values (see the header).
        uint8_t buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return out;
}

}  // namespace kestrune
