#include "host/request_text.h"

#include "common/utf8.h"
#include "common/xml_chars.h"

namespace kestrune::receipt {

namespace {

// What no text of ours carries: what XML cannot carry at all (the C0 controls but tab, line feed
// and carriage return; U+FFFE, U+FFFF), and DEL and the C1 controls, which would only show as
// boxes.
bool is_dropped(char32_t c) {
    return !is_xml_char(c) || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string clean_text(std::string_view text) {
    std::u32string clean;
    for (const char32_t c : decode_utf8(text)) {
        if (!is_dropped(c)) {
            clean.push_back(c);
        }
    }
    return encode_utf8(clean);
}

}  // namespace kestrune::receipt
