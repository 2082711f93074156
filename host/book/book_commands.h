// The receipt book's ways in from the command line:
//
//   kestrune-receipt --book
//       opens 收據簿 (receipt_book_window.h) on the seller's receipt folders (book_folders); the
//       receipts it issues again go through a ReceiptIssuer with the program's settings, and
//       are printed when 開立後列印 is on.
//   kestrune-receipt --export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--out FILE] [--pdfs FILE.zip]
//       writes the receipts of the date range (both ends included; an end left out is open),
//       newest first, without a window: with --out as the book's CSV (book_csv.h), or as an
//       Excel workbook (book_xlsx.h) when FILE ends in ".xlsx", as CSV on standard output when
//       FILE is "-" (a zip never goes there: "--pdfs -" is refused); with --pdfs their PDFs and the
//       CSV in one zip (book_pdf_zip.h); the receipts of every folder of the book (book_folders).
//       At least one of the two. A file already there is
//       replaced (each is written whole or not at all) and standard error says so.
//   kestrune-receipt --void NUMBER --reason TEXT
//       voids the receipt NUMBER ("20261217-003") of the book (receipt_void.h) and
//       prints the path of its copy marked 作廢.
//   kestrune-receipt --reissue NUMBER-OR-ID
//       issues again the voided receipt NUMBER, or the failed or interrupted request ID (its id in
//       the journal, as the book's tool tip and CSV tell it), from its journalled request, linked
//       to it ("reissue_of"), as the book's 重新開立 does, and prints the new receipt's two files
//       as `--request` does. Refused when it already has a replacement (receipt_book.h), also
//       when another program issued it again after it was looked up: the journals are read
//       again once the output folder is held (refuse_unless_reissuable).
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

// `arguments` are those after "--export" (read with common/command_line.h; `usage` follows a
// problem with them). Returns the exit status: 0 written; 1 the journal
// cannot be read, a receipt's PDF is missing or a file cannot be written (that file is left as it
// was); 2 bad arguments, --from later than --to among them (the message, then `usage`, on
// standard error; nothing is written).
int run_export(const std::vector<std::string_view>& arguments, const ReceiptSettings& settings,
               const Warn& warn, std::string_view usage);

// `arguments` are those after "--void". Returns the exit status: 0 voided; 1 the folder, the
// journal or the PDF cannot be read or written, or the mark cannot be made (the receipt is not
// voided); 2 bad arguments, an unknown number, a receipt without its PDF, one already voided, or
// an empty reason (the reason on standard error).
int run_void(const std::vector<std::string_view>& arguments, const ReceiptSettings& settings,
             const Warn& warn, std::string_view usage);

// `reference` is the argument of "--reissue". Returns the exit status: 0 issued; 1 the receipt
// was not issued (the reason on standard error; the journal has it); 2 no such receipt or
// request, or one that is not issued again (it stands, or was issued again already: the message
// names the number it became).
int run_reissue(std::string_view reference, const ReceiptSettings& settings, const Warn& warn);

}  // namespace kestrune::receipt
