// Texts from a request made safe to put into the receipt document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrune::receipt {

// `text` as it may stand in the document: tab, line feed and carriage return become a blank;
// every other control character (C0, DEL, C1) and every character XML cannot carry (U+FFFE,
// U+FFFF) is dropped; bytes that are not UTF-8 become U+FFFD; the engine's markers "$$$page$$$" and
// "__remark__" get a zero-width space after their first character, so a typed marker prints as
// typed instead of breaking the page or shrinking the text. Longer than `max_characters` code
// points: cut there, the last kept character replaced by "…". REQUIRES: max_characters >= 1.
std::string document_text(std::string_view text, std::size_t max_characters);

}  // namespace kestrune::receipt
