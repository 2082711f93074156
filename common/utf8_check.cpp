#include "common/utf8_check.h"

#include <cstdint>
#include <cstring>

#include "common/utf8.h"

namespace kestrune {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    // Document parts are mostly markup, that is ASCII: eight bytes at a time while they are, and
    // the decoder for whatever is not.
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at >= sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if ((word & kHighBits) == 0) {
                at += sizeof word;
                continue;
            }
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
