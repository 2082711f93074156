// The one cleaning of a text from outside (a receipt request's texts, the seller's lines from the
// settings file), done where the text is read, so the file name, the document and the book see
// one text.
#pragma once

#include <string>
#include <string_view>

namespace kestrune::receipt {

// `text` as every later use may take it: bytes that are not UTF-8 become U+FFFD; control
// characters (C0, DEL, C1) other than tab, line feed and carriage return, and the characters XML
// cannot carry at all (U+FFFE, U+FFFF), are dropped. Tab, line feed and carriage return stay:
// what each use makes of a line break is its own rule (a blank in the document, nothing in a
// file name).
std::string clean_text(std::string_view text);

}  // namespace kestrune::receipt
