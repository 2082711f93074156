/*
 * Collects the reasons to ask the operator before issuing. issue_concerns() passes one list
 * through a helper per rule, and each helper appends to it or leaves it alone, so the call order
 * is the order shown. Row checks read the table's texts, while the item and total checks read the
 * finished request, which holds what would really be sent.
 */
#include "model/issue_concerns.h"

#include <gmpxx.h>

#include "common/uniform_number.h"
#include "model/receipt_request.h"

namespace kestrune::window {

namespace {

using channels::WholeNumber;

// Totals longer than this are named by their length: the digits themselves help nobody.
constexpr int kLongestTotalShown = 18;

void add_buyer_number(std::vector<IssueConcern>& concerns, const QString& number) {
    if (number.trimmed().isEmpty()) {
        return;  // no buyer number: allowed
    }
    if (const auto problem = uniform_number_problem(number.toStdString())) {
        concerns.push_back({"買受人" + QString::fromStdString(*problem), "統一編號"});
    }
}

// The table is a list of columns: 0 the names, 1 the quantities, 2 the unit prices. The names set
// the row count, and at() throws std::out_of_range if another column is shorter. Index 2 is
// reported as row 3, and the same number completes the focus name.
void add_rows(std::vector<IssueConcern>& concerns, const std::vector<std::vector<QString>>& table) {
    const auto& names = table.at(0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const auto left_out = left_out_row(names[i], table.at(1).at(i), table.at(2).at(i))) {
            const QString row = QString::number(i + 1);
            concerns.push_back({"第 " + row + " 列" + left_out->reason + "，這一列不會印在收據上",
                                left_out->column + row});
        }
    }
}

// Sums quantity times price with GMP integers, so no size of number overflows. Pairs are matched
// by index, stopping at the shorter list.
mpz_class request_total(const channels::ReceiptRequest& request) {
    const auto& quantities = request.get<std::vector<WholeNumber>>("數量");
    const auto& prices = request.get<std::vector<WholeNumber>>("單件價格");
    mpz_class total = 0;
    for (std::size_t i = 0; i < quantities.size() && i < prices.size(); ++i) {
        total += mpz_class(quantities[i].decimal) * mpz_class(prices[i].decimal);
    }
    return total;
}

void add_items_and_total(std::vector<IssueConcern>& concerns,
                         const channels::ReceiptRequest& request) {
    if (request.get<std::vector<std::string>>("品名").empty()) {
        concerns.push_back({"沒有任何一列會印在收據上，收據上不會有品項", ""});
        // Without items there is no total worth checking, so one concern is enough.
        return;
    }
    const mpz_class total = request_total(request);
    // The limit itself is allowed: 999999 passes and 1000000 is asked about.
    if (total <= kTotalLimit) {
        return;
    }
    const std::string digits = total.get_str();
    // A total of 18 digits is still written out with commas; one of 19 digits appears only as its
    // length.
    const QString amount = digits.size() > kLongestTotalShown
                               ? QString::number(digits.size()) + " 位數的金額"
                               : grouped_number(digits) + " 元";
    concerns.push_back(
        {"總額 " + amount + "超過上限 " + grouped_number(std::to_string(kTotalLimit)) + " 元", ""});
}

void add_date(std::vector<IssueConcern>& concerns, QDate date, QDate today) {
    if (!date.isValid() || !today.isValid()) {
        return;
    }
    // Positive when the receipt date lies in the past. 31 days back raises nothing, 32 does, and a
    // date of tomorrow gives -1.
    const qint64 days_back = date.daysTo(today);
    if (days_back < 0) {
        concerns.push_back(
            {"收據日期 " + roc_date_text(date) + " 在今天（" + roc_date_text(today) + "）之後",
             ""});
    } else if (days_back > kDaysBackWithoutAsking) {
        concerns.push_back(
            {"收據日期 " + roc_date_text(date) + " 是 " + QString::number(days_back) + " 天前",
             ""});
    }
}

}  // namespace

std::vector<IssueConcern> issue_concerns(const PressContent& press) {
    std::vector<IssueConcern> concerns;
    add_buyer_number(concerns, press.buyer_number);
    add_rows(concerns, press.table);
    add_items_and_total(concerns, press.request);
    add_date(concerns, press.receipt_date, press.today);
    // With nothing sent yet last_sent is empty, and it must be tested before it is dereferenced.
    if (press.last_sent && *press.last_sent == press.request) {
        concerns.push_back(
            {"這張和剛才送出的收據完全相同（買受人、統一編號、品項、選項和日期），"
             "再開立就會多一張一樣的收據",
             ""});
    }
    return concerns;
}

QString roc_date_text(QDate date) {
    // Year 1 of this calendar is 1912, so 2026 becomes 115.
    return QStringLiteral("民國%1年%2月%3日")
        .arg(date.year() - 1911)
        .arg(date.month())
        .arg(date.day());
}

QString grouped_number(const std::string& decimal) {
    const bool negative = !decimal.empty() && decimal.front() == '-';
    const std::string digits = negative ? decimal.substr(1) : decimal;
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three. For "1234567"
        // that is before index 1 (6 left) and index 4 (3 left); i > 0 prevents a leading comma in
        // "123".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return QString::fromStdString((negative ? "-" : "") + grouped);
}

}  // namespace kestrune::window
