/*
 * Turns a request's typed values into the texts an operator edits, and the edited texts back into
 * a request. Reading in is lenient: a value that is absent or of the wrong type becomes a blank or
 * a default. Reading back is strict: corrected_request stops at the first fault and hands a
 * finished request to read_receipt_content before returning it. The same test for a blank line
 * decides what is issued and what is totalled, so the total shown covers the lines that would be
 * printed. Quantities, prices and amounts are never narrowed to a machine integer.
 */
#include "host/book/reissue_content.h"

#include <string>

#include "common/uniform_number.h"
#include "common/whole_number.h"
#include "host/book/receipt_book_model.h"
#include "host/receipt/failure.h"
#include "host/receipt/receipt_content.h"

namespace kestrune::receipt {

namespace {

using channels::ReceiptRequest;
using channels::WholeNumber;

// Null means either that the key is absent or that its value is not a T; callers treat both alike.
// The pointer refers to the request's own value, so it must not outlive the request.
template <class T>
const T* value_of(const ReceiptRequest& request, std::string_view key) {
    for (const auto& [name, value] : request.entries()) {
        if (name == key) {
            return std::get_if<T>(&value);
        }
    }
    return nullptr;
}

QString text_of(const ReceiptRequest& request, std::string_view key) {
    const std::string* text = value_of<std::string>(request, key);
    return text ? QString::fromStdString(*text) : QString();
}

bool flag_of(const ReceiptRequest& request, std::string_view key, bool otherwise) {
    const bool* flag = value_of<bool>(request, key);
    return flag ? *flag : otherwise;
}

// The date part `key` when it is a whole number that fits an int; 0 otherwise (no date has it).
int date_part(const ReceiptRequest& request, std::string_view key) {
    const WholeNumber* part = value_of<WholeNumber>(request, key);
    if (part == nullptr) {
        return 0;
    }
    const std::optional<mpz_class> value = read_whole_number(part->decimal);
    // get_si keeps only the low bits of a number too large for it, which could pass for a real
    // date part; the fit test turns such a number into 0 instead.
    return value && value->fits_sint_p() ? static_cast<int>(value->get_si()) : 0;
}

// The lists of a request may differ in length or be absent, so a position past the end gives a
// blank cell.
QString decimal_at(const std::vector<WholeNumber>* numbers, std::size_t at) {
    return numbers != nullptr && at < numbers->size()
               ? QString::fromStdString((*numbers)[at].decimal)
               : QString();
}

// Spaces alone do not fill a cell. A line with only a name is not blank, so it still needs its
// quantity and unit price.
bool blank(const EditedItem& item) {
    return item.name.trimmed().isEmpty() && item.quantity.trimmed().isEmpty() &&
           item.unit_price.trimmed().isEmpty();
}

// The list keys and keys the editor does not show, such as "版本", all fall to the item lines, so
// every fault has a place to be shown.
EditedField field_of_key(const std::string& key) {
    if (key == "買受人") {
        return EditedField::buyer;
    }
    if (key == "買受人統一編號") {
        return EditedField::buyer_number;
    }
    if (key == "年" || key == "月" || key == "日") {
        return EditedField::date;
    }
    return EditedField::items;
}

// The whole number in `typed`, or the fault of line `line`'s cell `cell` named `what`.
std::variant<WholeNumber, EditProblem> number_in(const QString& typed, int line, int cell,
                                                 const QString& what) {
    const QString row = "第 " + QString::number(line + 1) + " 列";
    if (typed.trimmed().isEmpty()) {
        return EditProblem{EditedField::items, row + "沒有" + what, line, cell};
    }
    const std::optional<mpz_class> value = read_whole_number(typed.toStdString());
    if (!value) {
        return EditProblem{EditedField::items, row + "的" + what + "不是整數", line, cell};
    }
    // The value is written back in plain decimal, so the request carries the number rather than
    // the form it was typed in.
    return WholeNumber{value->get_str()};
}

}  // namespace

EditedContent edited_content_of(const ReceiptRequest& request) {
    EditedContent content;
    content.buyer = text_of(request, "買受人");
    content.buyer_number = text_of(request, "買受人統一編號");
    // One missing part is enough to make the date invalid: year 2026 and month 1 without a day
    // give QDate(2026, 1, 0). A day that does not exist, such as 31 February, is invalid too.
    content.date =
        QDate(date_part(request, "年"), date_part(request, "月"), date_part(request, "日"));
    content.show_exempt_stamp = flag_of(request, "顯示免用統一發票章", false);
    content.show_owner_seal = flag_of(request, "顯示負責人章", false);
    content.show_date = flag_of(request, "顯示日期", true);
    const auto* names = value_of<std::vector<std::string>>(request, "品名");
    const auto* quantities = value_of<std::vector<WholeNumber>>(request, "數量");
    const auto* prices = value_of<std::vector<WholeNumber>>(request, "單件價格");
    // The longest list sets the number of lines. With three names and two quantities the third
    // line appears with a blank quantity, which the check then reports, instead of the name being
    // lost.
    std::size_t lines = names != nullptr ? names->size() : 0;
    lines = std::max({lines, quantities != nullptr ? quantities->size() : 0,
                      prices != nullptr ? prices->size() : 0});
    for (std::size_t at = 0; at < lines; ++at) {
        content.items.push_back({names != nullptr && at < names->size()
                                     ? QString::fromStdString((*names)[at])
                                     : QString(),
                                 decimal_at(quantities, at), decimal_at(prices, at)});
    }
    return content;
}

std::variant<ReceiptRequest, EditProblem> corrected_request(const EditedContent& content,
                                                            const ReceiptRequest& original) {
    // The trimmed text is both what is checked and what is stored, so a number of only spaces
    // counts as blank.
    const QString buyer_number = content.buyer_number.trimmed();
    if (!buyer_number.isEmpty()) {
        if (const auto problem = uniform_number_problem(buyer_number.toStdString())) {
            return EditProblem{EditedField::buyer_number, QString::fromStdString(*problem)};
        }
    }
    std::vector<std::string> names;
    std::vector<WholeNumber> quantities, prices;
    for (std::size_t at = 0; at < content.items.size(); ++at) {
        const EditedItem& item = content.items[at];
        if (blank(item)) {
            continue;
        }
        // The index in the editor, not the position among the kept items, so that a fault points
        // to the row the operator typed in.
        const int line = static_cast<int>(at);
        auto quantity = number_in(item.quantity, line, 1, "數量");
        if (auto* problem = std::get_if<EditProblem>(&quantity)) {
            return *problem;
        }
        auto price = number_in(item.unit_price, line, 2, "單價");
        if (auto* problem = std::get_if<EditProblem>(&price)) {
            return *problem;
        }
        // Added only after both numbers have passed, so the three lists keep equal length and the
        // same position means the same line in each.
        names.push_back(item.name.toStdString());
        quantities.push_back(std::get<WholeNumber>(std::move(quantity)));
        prices.push_back(std::get<WholeNumber>(std::move(price)));
    }
    if (names.empty()) {
        return EditProblem{EditedField::items, "沒有任何一列會印在收據上，請至少填一列品項", 0, 0};
    }
    if (!content.date.isValid()) {
        return EditProblem{EditedField::date, "請選擇收據日期"};
    }

    ReceiptRequest request;
    // A new request is built rather than the original changed, so whatever the original held under
    // the other keys is replaced. The original must hold both keys taken from it.
    request.set("版本", original.at("版本"));
    request.set("買受人", content.buyer.toStdString());
    request.set("買受人統一編號", buyer_number.toStdString());
    request.set("品名", std::move(names));
    request.set("數量", std::move(quantities));
    request.set("單件價格", std::move(prices));
    request.set("存檔路徑", original.at("存檔路徑"));
    request.set("顯示免用統一發票章", content.show_exempt_stamp);
    request.set("顯示負責人章", content.show_owner_seal);
    request.set("顯示日期", content.show_date);
    // The parts come from the QDate, so they carry no leading zeros: 5 January 2026 gives "2026",
    // "1" and "5".
    request.set("年", WholeNumber{std::to_string(content.date.year())});
    request.set("月", WholeNumber{std::to_string(content.date.month())});
    request.set("日", WholeNumber{std::to_string(content.date.day())});
    try {
        // Called only for what it throws; its result is dropped. A RequestError becomes a problem
        // beside the field its key belongs to, while other exceptions pass on to the caller.
        read_receipt_content(request);
    } catch (const RequestError& fault) {
        return EditProblem{field_of_key(fault.key()),
                           QString("收據內容有誤：") + QString::fromUtf8(fault.what())};
    }
    return request;
}

std::optional<mpz_class> line_amount(const EditedItem& item) {
    const auto quantity = read_whole_number(item.quantity.toStdString());
    const auto price = read_whole_number(item.unit_price.toStdString());
    if (!quantity || !price) {
        return std::nullopt;
    }
    // In gmpxx a product is an unevaluated expression that refers to its operands; mpz_class works
    // it out here, while both still exist.
    return mpz_class(*quantity * *price);
}

// Lines of 3 at 250 and 2 at 90 add up to 750 + 180, shown as "總額 930 元"; with every line blank
// the total is 0. The first line without an amount ends the sum, so no partial total is shown.
QString total_text(const std::vector<EditedItem>& items) {
    mpz_class total = 0;
    for (const EditedItem& item : items) {
        if (blank(item)) {
            continue;
        }
        const std::optional<mpz_class> amount = line_amount(item);
        if (!amount) {
            return "金額輸入錯誤";
        }
        total += *amount;
    }
    return "總額 " + grouped_digits(total) + " 元";
}

}  // namespace kestrune::receipt
