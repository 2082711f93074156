#include "Docweave/wordml/xml_text.h"

#include <cstdio>

#include "Docweave/package/error.h"
#include "common/utf8.h"
#include "common/utf8_check.h"
#include "common/xml_chars.h"

namespace docweave::wordml {

std::string XmlTextFault::description() const {
    char text[96];
    if (code) {
        std::snprintf(text, sizeof text, "U+%04X, a character a Word document cannot hold",
                      static_cast<unsigned>(*code));
    } else {
        std::snprintf(text, sizeof text, "the byte 0x%02X at byte %zu, which is not UTF-8",
                      static_cast<unsigned>(byte), at);
    }
    return text;
}

namespace {

// Whether `utf8`, known to be UTF-8, holds a character XML cannot carry: in UTF-8 each of them
// is a C0 control byte (other than tab, line feed and carriage return) or U+FFFE / U+FFFF
// (EF BF BE / EF BF BF). A byte scan, so the usual text is checked without decoding it.
bool holds_non_xml_char(std::string_view utf8, bool vertical_tab_is_line_break) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20) {
            if (byte != '\t' && byte != '\n' && byte != '\r' &&
                !(byte == '\v' && vertical_tab_is_line_break)) {
                return true;
            }
        } else if (byte == 0xEF && i + 2 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<XmlTextFault> find_xml_text_fault(std::string_view text,
                                                bool vertical_tab_is_line_break) {
    if (kestrune::is_valid_utf8(text) && !holds_non_xml_char(text, vertical_tab_is_line_break)) {
        return std::nullopt;
    }
    // Where the fault is, and what it is.
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const kestrune::Utf8Step step = kestrune::decode_utf8_at(text, i);
        if (!step.code) {
            return XmlTextFault{i, std::nullopt, byte};
        }
        const char32_t c = *step.code;
        if (!kestrune::is_xml_char(c) && !(c == U'\v' && vertical_tab_is_line_break)) {
            return XmlTextFault{i, c, byte};
        }
        i = step.next;
    }
    return std::nullopt;
}

void check_xml_text(std::string_view text, std::string_view what, bool vertical_tab_is_line_break) {
    if (const auto fault = find_xml_text_fault(text, vertical_tab_is_line_break)) {
        throw DocweaveError("the " + std::string(what) + " holds " + fault->description());
    }
}

}  // namespace docweave::wordml
