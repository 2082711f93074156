// Snagbook: the logging wrapper of the shared package.
//
// try_except_log wraps a callable without arguments. A failure (any exception) that escapes the
// wrapped callable is written, with its text and the local time, to a rotating log file and to
// the console (stderr); it does not propagate, so a wrapped timer callback or button handler never
// ends the program. The wrapped callable returns normally in every case.
//
// The log file is kestrune.log in the folder named by $KESTRUNE_LOG_DIR when set, else in
// ($XDG_DATA_HOME, or ~/.local/share)/kestrune/log/. It rotates at 1 MiB, keeping three older
// files. When the file cannot be opened the failure still reaches the console.
//
// Thread rule: the wrapper may run on any thread; writing to the log is serialised.
#pragma once

#include <filesystem>
#include <functional>

namespace snagbook {

// Returns the callable to use in place of `callable`. REQUIRES: `callable` holds a target.
std::function<void()> try_except_log(std::function<void()> callable);

// The log file in use, as described above (read from the environment on each call).
std::filesystem::path log_file_path();

}  // namespace snagbook
