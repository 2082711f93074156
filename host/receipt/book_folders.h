// The folders of one seller's receipt book.
//
// A seller's receipts form one book whatever folders they were written to: the folder receipts
// go to now, and every folder they went to before (the known folders of the settings file,
// receipt_settings.h). The book, its exports and the backup read them all, and the running number
// of a day is chosen across them (receipt_files.h), so changing the output folder neither hides
// earlier receipts nor gives a number twice.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "host/receipt/receipt_settings.h"

namespace kestrune::receipt {

// The folder a request's save path names ("C:/Kestrune/免用統一發票收據/" names the folder
// itself, mapped: map_drive_path, without the trailing separator).
std::filesystem::path folder_named(std::string_view text);

// The folder receipts go to now (receipt_book_folder), first, whether or not it exists yet; then
// each known folder that exists, in the order first used. A folder is listed once, however it was
// spelled ("/a/b/" and "/a/b" are one folder).
std::vector<std::filesystem::path> book_folders(const ReceiptSettings& settings);

// `folder` without a trailing separator and without "." or ".." steps, for comparing folders.
std::filesystem::path folder_key(const std::filesystem::path& folder);

}  // namespace kestrune::receipt
