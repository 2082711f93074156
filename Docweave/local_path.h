// A caller's path text as a path on this machine.
#pragma once

#include <filesystem>
#include <string_view>

namespace docweave {

// kestrune::map_drive_path(text) ("C:/Kestrune/..." mapped to its drive's folder, any other text
// as it stands); a drive path that climbs above its drive is a DocweaveError naming it.
std::filesystem::path local_path(std::string_view text);

}  // namespace docweave
