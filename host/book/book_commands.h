// The receipt book's two ways in from the command line:
//
//   kestrune-receipt --book
//       opens 收據簿 (receipt_book_window.h) on the seller's receipt folders (book_folders); the
//       receipts it issues again go through a ReceiptIssuer with the program's settings, and
//       are printed when 開立後列印 is on.
//   kestrune-receipt --export [--from YYYY-MM-DD] [--to YYYY-MM-DD] --out FILE.csv
//       writes the receipts of the date range (both ends included; an end left out is open),
//       newest first, as the book's CSV (book_csv.h), without a window; the receipts of every
//       folder of the book (book_folders).
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "host/receipt/receipt_settings.h"

namespace kestrune::receipt {

// Opens the book and runs the event loop until it is closed. Creates the application object.
// Returns the exit status: 0, or 1 when the book cannot be shown.
// REQUIRES: a display.
int run_book_window(int& argc, char** argv, const ReceiptSettings& settings,
                    const std::filesystem::path& settings_file,
                    const std::filesystem::path& resource_folder, const Warn& warn);

// `arguments` are those after "--export". Returns the exit status: 0 written; 1 the journal
// cannot be read or the file cannot be written (nothing is left behind); 2 bad arguments (the
// message, then `usage`, on standard error).
int run_export(const std::vector<std::string_view>& arguments, const ReceiptSettings& settings,
               const Warn& warn, std::string_view usage);

}  // namespace kestrune::receipt
