// Snagbook's log: the one log of a Kestrune program, shared by the program and the window module
// it loads (both reach it through this library, so a process has one log).
//
// Each message goes to two places: the line itself on the console (stderr), and the line
// "[YYYY-MM-DD HH:MM:SS.mmm] [level] " + message in the rotating log file, which keeps what a
// program started from the desktop menu would otherwise lose.
//
// The log file is kestrune.log in the folder named by $KESTRUNE_LOG_DIR when set, else in
// ($XDG_DATA_HOME, or ~/.local/share)/kestrune/log/ (the folder is created when missing). It
// rotates at 1 MiB, keeping three older files. When the file cannot be opened or written, the
// console still gets the message, and a second line saying why the file was not written.
//
// Thread rule: any thread; writing is serialised, and each line is flushed before the call
// returns.
#pragma once

#include <filesystem>
#include <string_view>

namespace snagbook {

enum class Level { info, warning, error };

// The log file in use, as described above (read from the environment on each call).
std::filesystem::path log_file_path();

// Writes `message` (one line, without its end) as described above. Never throws.
void log(Level level, std::string_view message) noexcept;

// The one reporter of a failure that is caught and not passed on (a button handler, a timer
// callback, a part of the window that could not be built): logs at level error
// `where` + ": " + `failure`, or `failure` alone when `where` is empty. Never throws.
void report_failure(std::string_view where, std::string_view failure) noexcept;

}  // namespace snagbook
