// The receipt book as an Excel workbook (.xlsx), for the accountant: the CSV's rows (book_csv.h)
// in typed cells, so a spreadsheet neither drops a 統一編號's leading zero nor reads an amount as
// text.
//
// One sheet, "收據簿". Row 1 is the header, frozen and with an autofilter:
//
//   A 日期      a date cell (shown yyyy-mm-dd)
//   B 號碼      text ("20260105-003")
//   C 買受人    text
//   D 統一編號  text, as typed: "01234567" keeps its zero
//   E 總額      a number shown with thousands separators (#,##0); empty when unknown
//   F 狀態      the outcome as the book shows it (outcome_text: 已開立, 作廢, ...)
//   G 原因      why it was voided, failed or its last print failed
//   H PDF       the receipt's PDF
//
// then one row per entry in the order given. A voided receipt's row is struck through in grey,
// besides "作廢" in F. Texts are always written as text cells: a buyer typed as "=1+1" stays
// that text, never a formula.
//
// The last row is the total: "合計" in A, in E a formula summing E over the receipts that stand
// (has_receipt, and not voided), written as SUMIFS over F that leaves the other outcomes out,
// and in F a formula counting them ("已開立 N 張"). Both formulas carry their value as computed
// here, so a reader that does not compute formulas shows the right total too.
//
// Amounts are exact in a spreadsheet only up to 15 digits (it counts in binary floating point).
// An amount beyond 999,999,999,999,999 is written as a text of its exact digits instead of a
// rounded number; when such an amount, or the sum itself, is among the receipts that stand, the
// total cell holds the exact sum as text instead of the formula (a formula would skip the text
// and show a wrong total).
#pragma once

#include <filesystem>
#include <vector>

#include "host/book/receipt_book.h"

namespace kestrune::receipt {

// Writes the workbook of `rows` (see above) to `file`: the whole file or, on failure, the file as
// it was (a PendingFile; an existing file is replaced). Throws std::system_error when the file
// cannot be saved, std::runtime_error naming the file and the cell when the workbook cannot be
// built (a text beyond a cell's 32,767 characters).
void write_book_xlsx(const std::filesystem::path& file, const std::vector<const BookEntry*>& rows);

}  // namespace kestrune::receipt
