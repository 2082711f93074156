// Which characters an XML 1.0 document can carry.
#pragma once

namespace kestrune {

// True for the characters of XML 1.0's production Char: tab, line feed, carriage return,
// U+0020-U+D7FF, U+E000-U+FFFD and U+10000-U+10FFFF. Any other code point (the other C0
// controls, the surrogates, U+FFFE, U+FFFF) cannot stand in an XML document, not even as a
// character reference, so Word and LibreOffice refuse a part holding one.
constexpr bool is_xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace kestrune
