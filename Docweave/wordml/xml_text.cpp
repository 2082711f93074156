#include "Docweave/wordml/xml_text.h"

#include <cstdio>

#include "Docweave/package/error.h"
#include "common/utf8.h"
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

std::optional<XmlTextFault> find_xml_text_fault(std::string_view text,
                                                bool vertical_tab_is_line_break) {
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
