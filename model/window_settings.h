// What the window remembers between starts, in the settings file it shares with the receipt
// program (kestrune/receipt-window.ini in the user's configuration folder): the group [window],
//
//   exempt_stamp   true or false   the last choice of the box 免用統一發票章
//   owner_seal     true or false   the last choice of the box 負責人章
//
// and what it reads of the program's settings: [output] folder, the folder receipts go to when the
// seller chose one in 賣方設定 (a relative path is taken from the file's folder).
//
// Written with QSettings, which keeps every other key of the file (the receipt program's seller,
// stamps, template... and product_page/address); the program's own writer keeps these in turn.
//
// Thread rule: GUI thread only (QSettings objects are made and dropped per call).
#pragma once

#include <filesystem>
#include <optional>

namespace kestrune::window {

inline constexpr const char* kExemptStampKey = "window/exempt_stamp";
inline constexpr const char* kOwnerSealKey = "window/owner_seal";
inline constexpr const char* kOutputFolderKey = "output/folder";

// The settings file as QSettings finds it for the user: ($XDG_CONFIG_HOME or
// ~/.config)/kestrune/receipt-window.ini.
std::filesystem::path window_settings_file();

// The flag stored under `key` in `file`: "true" or "false"; nothing when absent or neither.
std::optional<bool> remembered_choice(const std::filesystem::path& file, const char* key);

// The folder receipts go to as `file` says; `fallback` when it names none.
std::filesystem::path chosen_output_folder(const std::filesystem::path& file,
                                           const std::filesystem::path& fallback);

// Stores `shown` under `key` in `file`, keeping every other key. Returns false when the file
// cannot be written (the choice then holds for this window only).
bool remember_choice(const std::filesystem::path& file, const char* key, bool shown);

}  // namespace kestrune::window
