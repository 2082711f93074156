// Every PDF of a stretch of the receipt book in one zip, for the accountant.
//
// The archive holds "收據簿.csv", the book's CSV of the rows (book_csv.h), and beside it the PDF of
// every row that has one, in the order of the rows. A PDF is stored under its own file name,
// never under a folder (the archive unpacks into one flat folder, and no name from the journal
// can lead outside it); a name met before (receipts from two folders, a name differing only in
// case) gets " (2)", " (3)", ... before ".pdf", and a backslash or a control character becomes
// "_". Names are UTF-8 and flagged as such, so extractors show the Chinese. The CSV's PDF column
// names each receipt's file inside the archive (the paths on the shop's computer mean nothing to
// the accountant); otherwise it is the book's CSV as written by write_book_csv.
#pragma once

#include <filesystem>
#include <vector>

#include "host/book/receipt_book.h"

namespace kestrune::receipt {

// The name of the CSV inside the archive.
inline constexpr const char* kZipCsvName = "收據簿.csv";

// Writes the archive of `rows` (see above) to `file`: the whole archive or, on failure, the file
// as it was (a PendingFile; an existing file is replaced). Throws std::runtime_error naming the
// file and the cause (a receipt's PDF missing or unreadable names the receipt and the PDF), or
// std::system_error when the file cannot be saved.
void write_book_pdf_zip(const std::filesystem::path& file,
                        const std::vector<const BookEntry*>& rows);

}  // namespace kestrune::receipt
