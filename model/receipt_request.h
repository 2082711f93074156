// Building the receipt request from what the window shows, and the texts the refresh shows.
// Pure functions over texts: no widgets, so every rule can be checked case by case.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "model/channels.h"
#include "model/gui.h"

namespace kestrune::window {

// The thirteen-key request. `table` is the item table's get(): column 0 names, 1 quantities,
// 2 unit prices, one text per row; `buyer` and `buyer_number` as typed; `options` the receipt
// options. Rows are taken by which cells are filled (not exactly ""):
//   name+quantity+price, name only (0, 0), name+quantity (price 0), quantity+price (name ""),
//   name+price (quantity 0); any other row is skipped, and so is a row whose filled quantity or
//   price is not a whole number (nothing of it enters any list).
// Throws std::out_of_range when `table` has fewer than three columns or a column is shorter than
// the names, or when `options` lacks one of its six keys.
channels::ReceiptRequest build_receipt_request(const std::vector<std::vector<QString>>& table,
                                               const QString& buyer, const QString& buyer_number,
                                               const OptionMap& options);

// Why a typed row does not reach the request built above although it holds something (a cell
// with more than blanks): the words after "第 N 列", e.g. "的單價不是整數", and the column
// of the cell to put right ("商品名稱", "商品數量" or "商品單價"). Nothing when the row is
// taken, or holds blanks only.
struct LeftOutRow {
    QString reason;
    QString column;
};
std::optional<LeftOutRow> left_out_row(const QString& name, const QString& quantity,
                                       const QString& price);

// The status text for the table's typed quantities (column 1) and unit prices (column 2):
// "總額" total "元" up to 999999, "金額超過上限" above it, "金額輸入錯誤" when a row with both
// texts filled holds something that is not a whole number or the table cannot be read.
// Rows with either text "" are left out.
QString total_status_text(const std::vector<std::vector<QString>>& table);

// The receipt date the options hold, or an invalid date when its parts are not whole numbers
// or name no day.
QDate receipt_date(const OptionMap& options);

// The busy caption that follows `current`: "輸出中." -> "輸出中.." -> "輸出中..." -> "輸出中.",
// any other text -> "輸出中.".
QString next_busy_caption(const QString& current);

}  // namespace kestrune::window
