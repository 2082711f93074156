// Replacing a file all at once.
#pragma once

#include <filesystem>
#include <string_view>

namespace docweave {

// Writes `bytes` to a new temporary file in `target`'s folder, flushes it to disk, gives it the
// permission bits of the file it replaces (when there is one), and renames it over `target`.
// Readers of `target` see the old file or the new one, never a mix. On any failure the temporary
// file is removed, `target` is left as it was, and DocweaveError names `target` and the cause.
//
// This is the one place of the package layer that speaks POSIX (open, fsync, rename); a Windows
// build replaces this file (ReplaceFileW / MoveFileExW with MOVEFILE_REPLACE_EXISTING).
void replace_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace docweave
