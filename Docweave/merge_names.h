// The file names of a mail merge's outputs (`docweave merge`): a record's value made safe for a
// file name, or the record's number.
//
// Names are the same on every system the tool runs on, so a folder of outputs copied to Windows
// keeps them: the characters Windows refuses in names become "_", and so do control characters.
// A value that would name a file outside the output folder (an absolute path, a drive, a ".."
// step) is refused, never rewritten: it is a mistake in the records or an attack, and a record
// that goes somewhere else than the user expects is worse than one that fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace docweave {

// Longest name in bytes (without ".docx"/".pdf"): room for the extension and the temporary name
// an atomic save uses (common/pending_file.h) within the 255 bytes of a name.
inline constexpr std::size_t kMaxMergeNameBytes = 200;

// `value` as a file name without extension:
// - / \ : * ? " < > | and the characters U+0000-U+001F and U+007F become "_";
// - spaces and dots at either end are dropped (Windows drops those at the end, and a name
//   starting with a dot would be hidden);
// - a name Windows reserves for a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case,
//   alone or before a dot) gets a "_" in front;
// - a longer name is cut to kMaxMergeNameBytes at a character's start.
// Examples: "王小明" -> "王小明"; "A/B 2024?" -> "A_B 2024_"; " .x. " -> "x"; "con" -> "_con".
// Throws DocweaveError saying why, when `value` is not UTF-8, nothing is left of it, or it
// would leave the folder: it starts with / or \ or a drive ("C:"), or has a ".." step between
// separators ("../x", "a/../../x", "..").
std::string safe_file_name(std::string_view value);

// The default name: `number` in decimal, zero-padded to `width` digits ("0007").
std::string numbered_name(std::size_t number, std::size_t width);

// The key under which two names collide: the same on a case-insensitive file system (ASCII
// letters folded, as Windows and macOS fold them at least).
std::string name_collision_key(std::string_view name);

}  // namespace docweave
