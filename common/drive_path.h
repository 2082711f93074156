// The one seam between Windows drive paths and the machine's own file system.
//
// Requests and settings carry Windows texts such as "C:/Kestrune/免用統一發票收據/" unchanged;
// the mapping happens only where a file is opened or written. On Linux a drive root "X:/" (or
// "X:\") maps to the folder named by $KESTRUNE_DRIVE_X when set, else to the user's home
// folder; backslashes after the drive become "/", and the rest is normalised ("a/./b/../c" is
// "a/c"), so a path on a drive stays inside the folder it maps to. Any other text (an absolute
// Linux path the user wrote, a relative one) is taken as a local path as it stands. On Windows
// every path is used unchanged.
#pragma once

#include <filesystem>
#include <string_view>

namespace kestrune {

// Maps a (possibly Windows-form) UTF-8 path text to a path on this machine. Throws
// std::invalid_argument naming the text when a drive path climbs above its drive ("C:/../x").
std::filesystem::path map_drive_path(std::string_view text);

}  // namespace kestrune
