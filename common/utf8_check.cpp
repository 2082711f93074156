#include "common/utf8_check.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/utf8.h"

namespace kestrune {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
// A word's first byte in memory is its lowest: the first high bit counted from the bottom.
static_assert(std::endian::native == std::endian::little);

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The three-byte forms of most CJK text: with leads E1..EC, EE and EF every pair of continuation
// bytes is well-formed (no overlong form, no surrogate).
bool is_common_three_byte_form(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    return lead >= 0xE1 && lead <= 0xEF && lead != 0xED && bytes.size() - at >= 3 &&
           is_continuation(bytes[at + 1]) && is_continuation(bytes[at + 2]);
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    // Document parts are mostly markup, that is ASCII, with short stretches of CJK text: eight
    // bytes at a time while they are ASCII, straight to the first byte that is not, the common
    // three-byte forms while they last, and the decoder for the rest.
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at >= sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if (const std::uint64_t high = word & kHighBits; high != 0) {
                at += static_cast<std::size_t>(std::countr_zero(high)) / 8;
            } else {
                at += sizeof word;
                continue;
            }
        }
        if (is_common_three_byte_form(bytes, at)) {
            do {
                at += 3;
            } while (at < bytes.size() && is_common_three_byte_form(bytes, at));
            continue;
        }
        const Utf8Step step = decode_utf8_at(bytes, at);
        if (!step.code) {
            return false;
        }
        at = step.next;
    }
    return true;
}

}  // namespace kestrune
