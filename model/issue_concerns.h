// What the operator is asked about before a receipt is issued: every way the receipt about to be
// sent would differ from the screen, or might not be meant. Pure functions over texts and values:
// no widgets, so each rule is checked case by case.
//
// The request itself is never changed by these checks: a row that cannot be read is still left
// out of it; the operator only decides, knowing that, whether to issue.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "model/channels.h"

namespace kestrune::window {

// One reason to ask: the sentence shown, and the object name of the field to put right
// ("商品單價3", "統一編號"; empty when no one field is at fault).
struct IssueConcern {
    QString text;
    QString focus;
    friend bool operator==(const IssueConcern&, const IssueConcern&) = default;
};

// What one press would issue, and what it is compared with.
struct PressContent {
    const std::vector<std::vector<QString>>& table;  // the item table's get(), as for the request
    QString buyer_number;                            // as typed
    const channels::ReceiptRequest& request;         // build_receipt_request of the same
    QDate receipt_date;                              // invalid when the options hold no date
    QDate today;
    const std::optional<channels::ReceiptRequest>& last_sent;  // the request sent last, if any
};

// The largest total a receipt may carry.
inline constexpr long kTotalLimit = 999999;
// How many days back a receipt date may lie before the operator is asked.
inline constexpr int kDaysBackWithoutAsking = 31;

// The concerns of one press, in this order (empty: issue without asking):
//   the buyer's uniform number, when not blank and not valid (common/uniform_number.h);
//   each row that holds something but is left out, e.g. "第 3
//   列的單價不是整數，這一列不會印在收據上"; no item in the request; a total above kTotalLimit; a
//   receipt date after `today`, or more than kDaysBackWithoutAsking days before it; a request equal
//   to `last_sent` (same buyer, number, rows, options and date).
std::vector<IssueConcern> issue_concerns(const PressContent& press);

// A date as the receipt prints it, in the year of the Republic of China: 民國115年12月18日.
QString roc_date_text(QDate date);

// A whole number in decimal with a comma every three digits: "12010" -> "12,010", "-1000" ->
// "-1,000". REQUIRES: `decimal` is an optional "-" and digits.
QString grouped_number(const std::string& decimal);

}  // namespace kestrune::window
