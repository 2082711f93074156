// A receipt's texts as characters: the one cleaning of a text from outside (a request's texts,
// the seller's lines from the settings file), done where the text is read so the file name, the
// document and the book see one text; how a cleaned text stands in the document; and how wide it
// is set. UTF-8 is decoded and encoded by common/utf8.h (kestrune::decode_utf8,
// kestrune::encode_utf8), which this header brings along.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace kestrune::receipt {

// `text` as every later use may take it, decoded once into characters, which each use takes as
// they are (document_text, file_name_part in receipt_files.h): bytes that are not UTF-8 become
// U+FFFD; control characters (C0, DEL, C1) other than tab, line feed and carriage return, and the
// characters XML cannot carry at all (U+FFFE, U+FFFF), are dropped. Tab, line feed and carriage
// return stay: what each use makes of a line break is its own rule (a blank in the document,
// nothing in a file name). encode_utf8 gives the cleaned text as UTF-8.
std::u32string clean_text(std::string_view text);

// `text`, a cleaned text, as it stands in the document (UTF-8): tab, line feed and carriage return
// become a blank; the engine's markers "$$$page$$$" and "__remark__" get a zero-width space after
// their first character, so a typed marker prints as typed instead of breaking the page or
// shrinking the text. Longer than `max_characters` code points: cut there, the last kept character
// replaced by "…". REQUIRES: max_characters >= 1.
std::string document_text(std::u32string_view text, std::size_t max_characters);

// The width of `text` in ems when set in a CJK font: one for a wide (East Asian) character, a
// half for anything else. An estimate, good enough to choose a font size that fits a cell.
double text_width_ems(std::u32string_view text);

}  // namespace kestrune::receipt
