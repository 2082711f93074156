// The content of a receipt as the reissue editor (reissue_editor.h) shows it, and the corrected
// request read back from it. Pure functions over texts: no widgets, so each rule is checked case
// by case.
//
// A voided receipt is issued again because its content was wrong: the editor starts from the
// request as the journal holds it (receipt_book.h journalled_request) and the operator corrects
// it. What is not shown ("版本", "存檔路徑") is carried over unchanged.
//
// The corrected content is checked with the rules a request meets everywhere else, in this
// order, and the first fault found is reported with the field to put right:
//   買受人統一編號  blank, or a valid uniform number (common/uniform_number.h, the window's check)
//   item lines     a line with all three cells blank is passed over; any other line needs a
//                  quantity and a unit price that are whole numbers (common/whole_number.h, the
//                  window's reader; the name may be blank, as the window allows); a line is never
//                  left out silently
//   items          at least one line (a receipt of NT$0 is not issued by mistake, as `--request`
//                  refuses it)
//   the request    read_receipt_content (receipt_content.h), as the issuer reads it: at most
//                  kItemLines lines, a date from 1912 on
// A blank 買受人 is allowed, as in the window and in `--request`.
#pragma once

#include <gmpxx.h>

#include <QDate>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "model/request_model.h"

namespace kestrune::receipt {

// One item line as typed.
struct EditedItem {
    QString name;
    QString quantity;
    QString unit_price;
};

// What the editor shows.
struct EditedContent {
    QString buyer;
    QString buyer_number;  // 統一編號
    QDate date;            // invalid when the request holds no real date
    bool show_exempt_stamp = false;
    bool show_owner_seal = false;
    bool show_date = true;
    std::vector<EditedItem> items;  // one per line of the request, in its order
};

// The content of `request` for the editor. Values of the wrong type are shown empty (the check
// then says what is missing); whole numbers in their decimal text.
EditedContent edited_content_of(const channels::ReceiptRequest& request);

// The field a fault is found in.
enum class EditedField { buyer, buyer_number, date, items };

// Why the corrected content cannot be issued: the sentence shown beside `field`, and for an item
// line its index (from 0) and the cell to put right (0 name, 1 quantity, 2 unit price).
struct EditProblem {
    EditedField field = EditedField::items;
    QString reason;
    int line = -1;
    int cell = -1;
};

// The request of the corrected `content`: the thirteen keys in the window's order, "版本" and
// "存檔路徑" from `original`; or the first fault found (see above).
std::variant<channels::ReceiptRequest, EditProblem> corrected_request(
    const EditedContent& content, const channels::ReceiptRequest& original);

// The amount of one line, quantity x unit price; nothing when either is not a whole number.
std::optional<mpz_class> line_amount(const EditedItem& item);

// What the editor shows as the total: "總額 2,730 元", or "金額輸入錯誤" while a line that is not
// blank has a quantity or a unit price that is not a whole number.
QString total_text(const std::vector<EditedItem>& items);

}  // namespace kestrune::receipt
