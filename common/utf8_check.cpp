#include "common/utf8_check.h"

#include "common/utf8.h"

namespace kestrune {

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Step step = decode_utf8_at(bytes, at);
        if (!step.code) {
            return false;
        }
        at = step.next;
    }
    return true;
}

}  // namespace kestrune
