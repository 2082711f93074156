// Which texts an XML document can hold.
//
// XML 1.0 admits neither the C0 control characters other than tab, line feed and carriage
// return (U+0000-U+0008, U+000B, U+000C, U+000E-U+001F) nor U+FFFE and U+FFFF, not even as
// character references: a part holding one does not parse, and Word and LibreOffice refuse the
// whole file. Texts must also be UTF-8, the encoding every part the layer writes declares. The
// layer's writers check what they are given with this before changing anything; the engine
// checks queued values up front, so it can name the placeholder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace docweave::wordml {

// Where a text stops being one XML can carry.
struct XmlTextFault {
    std::size_t at;                // byte offset in the text
    std::optional<char32_t> code;  // the character; nullopt where the bytes are not UTF-8
    unsigned char byte;            // the byte at `at`

    // "U+000C, a character a Word document cannot hold" or "the byte 0xFF at byte 12, which is
    // not UTF-8".
    std::string description() const;
};

// The first fault of `text`, or nullopt when XML can carry all of it. With
// `vertical_tab_is_line_break`, U+000B (how Word's manual line break travels in copied text) is
// taken as a line break, not a fault.
std::optional<XmlTextFault> find_xml_text_fault(std::string_view text,
                                                bool vertical_tab_is_line_break = false);

// Throws DocweaveError ("the <what> holds " + the description) at the first fault of `text`.
void check_xml_text(std::string_view text, std::string_view what,
                    bool vertical_tab_is_line_break = false);

}  // namespace docweave::wordml
