// Texts from a request (or the settings) as they stand in the receipt document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrune::receipt {

// `text`, a cleaned text (request_text.h clean_text), as it stands in the document: tab, line
// feed and carriage return become a blank; the engine's markers "$$$page$$$" and "__remark__" get
// a zero-width space after their first character, so a typed marker prints as typed instead of
// breaking the page or shrinking the text. Longer than `max_characters` code points: cut there,
// the last kept character replaced by "…". REQUIRES: max_characters >= 1.
std::string document_text(std::string_view text, std::size_t max_characters);

}  // namespace kestrune::receipt
