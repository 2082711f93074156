#include "Docweave/wordml/xml_text.h"

#include <cstdio>

#include "Docweave/package/error.h"
#include "common/utf8_check.h"

namespace docweave::wordml {

std::string XmlTextFault::description() const {
    char text[96];
    if (code)
        std::snprintf(text, sizeof text, "U+%04X, a character a Word document cannot hold",
                      static_cast<unsigned>(*code));
    else
        std::snprintf(text, sizeof text, "the byte 0x%02X at byte %zu, which is not UTF-8",
                      static_cast<unsigned>(byte), at);
    return text;
}

std::optional<XmlTextFault> find_xml_text_fault(std::string_view text,
                                                bool vertical_tab_is_line_break) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            const bool allowed = lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ||
                                 (lead == '\v' && vertical_tab_is_line_break);
            if (!allowed)
                return XmlTextFault{i, lead, lead};
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (text.size() - i < length || !kestrune::is_valid_utf8(text.substr(i, length)))
            return XmlTextFault{i, std::nullopt, lead};
        // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
        if (lead == 0xEF && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
            const bool last = static_cast<unsigned char>(text[i + 2]) == 0xBF;
            return XmlTextFault{i, char32_t{last ? 0xFFFFu : 0xFFFEu}, lead};
        }
        i += length;
    }
    return std::nullopt;
}

void check_xml_text(std::string_view text, std::string_view what, bool vertical_tab_is_line_break) {
    if (const auto fault = find_xml_text_fault(text, vertical_tab_is_line_break))
        throw DocweaveError("the " + std::string(what) + " holds " + fault->description());
}

}  // namespace docweave::wordml
