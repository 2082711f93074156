#include "common/utf8_check.h"

#include <cstdint>
#include <cstring>

#include "common/utf8.h"

namespace kestrune {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    // Document parts are mostly markup, that is ASCII: eight bytes at a time while they are, and
    // the decoder for whatever is not, but for the commonest three-byte forms.
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at >= sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if ((word & kHighBits) == 0) {
                at += sizeof word;
                continue;
            }
        }
        // The three-byte forms of most CJK text: with these leads every pair of continuation
        // bytes is well-formed (no overlong form, no surrogate). The rest go to the decoder.
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && bytes.size() - at >= 3 &&
            is_continuation(bytes[at + 1]) && is_continuation(bytes[at + 2])) {
            at += 3;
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
