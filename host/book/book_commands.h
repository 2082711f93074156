// The receipt book's two ways in from the command line:
//
//   kestrune-receipt --book
//       opens 收據簿 (receipt_book_window.h) on the output folder (receipt_book_folder); the
//       receipts it issues again go through a ReceiptIssuer with the program's settings, and
//       are printed when 開立後列印 is on.
//   kestrune-receipt --export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--out FILE] [--pdfs FILE.zip]
//       writes the receipts of the date range (both ends included; an end left out is open),
//       newest first, without a window: with --out as the book's CSV (book_csv.h), or as an
//       Excel workbook (book_xlsx.h) when FILE ends in ".xlsx"; with --pdfs their PDFs and the
//       CSV in one zip (book_pdf_zip.h). At least one of the two. A file already there is
//       replaced (each is written whole or not at all) and standard error says so.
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
// cannot be read, a receipt's PDF is missing or a file cannot be written (that file is left as it
// was); 2 bad arguments, --from later than --to among them (the message, then `usage`, on
// standard error; nothing is written).
int run_export(const std::vector<std::string_view>& arguments, const ReceiptSettings& settings,
               const Warn& warn, std::string_view usage);

}  // namespace kestrune::receipt
