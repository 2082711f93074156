/*
 * Both decoders step through the bytes with decode_utf8_at and differ only when a step has no
 * code: one gives up, the other puts in U+FFFD.
 */
#include "common/utf8.h"

#include <cstdint>

namespace kestrune {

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
        // After a bad byte, next is one further on, so E4 B8 cut off at the end gives two U+FFFD.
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
        // The macro advances length, so it must restart at 0 for each character.
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return out;
}

}  // namespace kestrune
