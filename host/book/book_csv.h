// The receipt book as CSV, for the accountant's spreadsheet.
//
// UTF-8 with a byte order mark (so spreadsheet programs read the Chinese as UTF-8), lines ended by
// CR LF, fields quoted as RFC 4180 says: a field holding a comma, a double quote, CR or LF is put
// in double quotes, a double quote in it doubled. The first line names the columns:
//
//   日期,號碼,買受人,統一編號,總額,狀態,PDF
//   2026-01-05,20260105-003,"山河文具行,
//   台北店",12345678,2730,已開立,/home/.../20260105-003-....pdf
//
// then one line per entry in the order given: the date (ISO), the number, the buyer, the 統一編號,
// the total in plain digits with a "-" when negative (empty when unknown), the outcome as the
// book shows it ("作廢" for a voided receipt), and the PDF's path (empty for a request without a
// receipt; a voided receipt's marked copy). The last line is the total: "合計" in the date column,
// the sum of the totals of the receipts that stand (issued, printed, print failed:
// counts_in_total) in the total column, and "已開立 N 張" (N such receipts) in the outcome column,
// followed by "，作廢 K 張不計" when K voided receipts are listed. Voided receipts, failed,
// interrupted and unfinished requests are listed but not summed.
//
// A spreadsheet runs a cell that starts with "=", "+", "-", "@", a tab or CR as a formula, and
// the buyer (or any text from a journal) is whatever the operator typed: a field of every column
// but 總額 that starts so gets a single quote in front ("'=1+2"), which the spreadsheet shows as
// text. 總額 is left as it is, "-60" included: it is the number a program reading the CSV sums.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/book/receipt_book.h"

namespace kestrune::receipt {

// The CSV text of `rows` (see above).
std::string book_csv(const std::vector<const BookEntry*>& rows);

// Writes book_csv(rows) to `file`: the whole file or, on failure, the file as it was (a
// PendingFile). Throws std::system_error naming the file.
void write_book_csv(const std::filesystem::path& file, const std::vector<const BookEntry*>& rows);

}  // namespace kestrune::receipt
