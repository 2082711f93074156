/*
 * Turns the texts of the item table, the buyer fields and the options into a receipt request, and
 * explains in words what the request would leave out. RowReading holds the row rules once:
 * accepted_row uses it to fill the request and left_out_row uses it to give a reason, so the two
 * agree on a row. The total is worked out separately from the raw cells, and the date and busy
 * caption are small conversions. Nothing is kept between calls.
 */
#include "model/receipt_request.h"

#include <optional>

#include "common/whole_number.h"

namespace kestrune::window {

namespace {

using channels::WholeNumber;

// What is sent is the parsed number written out again in decimal, not the characters typed. It
// stays text, so its size is not bound by a machine integer.
std::optional<WholeNumber> whole_number(const QString& text) {
    const auto value = read_whole_number(text.toStdString());
    if (!value) {
        return std::nullopt;
    }
    return WholeNumber{value->get_str()};
}

channels::RequestValue request_value(const OptionValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    return WholeNumber{std::to_string(std::get<long long>(value))};
}

struct ItemRow {
    std::string name;
    WholeNumber quantity;
    WholeNumber price;
};

// A typed row read the way the request takes rows: which cells are filled (not exactly ""), and
// the filled numbers read as whole numbers (0 for an empty one; nothing when unreadable).
struct RowReading {
    bool name = false, quantity = false, price = false;
    std::optional<WholeNumber> read_quantity, read_price;

    // Name "筆", quantity "" and price "30" read as quantity 0 and price 30. An empty optional
    // therefore means only a filled cell that could not be read, which is what readable() relies
    // on.
    RowReading(const QString& n, const QString& q, const QString& p)
        : name(!n.isEmpty()), quantity(!q.isEmpty()), price(!p.isEmpty()) {
        const WholeNumber zero{"0"};
        read_quantity = quantity ? whole_number(q) : std::optional(zero);
        read_price = price ? whole_number(p) : std::optional(zero);
    }
    // A row without a name needs both numbers.
    bool shaped() const { return name || (quantity && price); }
    bool readable() const { return read_quantity && read_price; }
};

// The row as the request takes it, or nothing when the row is skipped or left out.
std::optional<ItemRow> accepted_row(const QString& name, const QString& quantity,
                                    const QString& price) {
    const RowReading row(name, quantity, price);
    if (!row.shaped() || !row.readable()) {
        return std::nullopt;  // a filled number that cannot be read leaves the whole row out
    }
    return ItemRow{name.toStdString(), *row.read_quantity, *row.read_price};
}

// Blanks count as nothing here, while RowReading counts a cell holding one space as filled.
bool holds_something(const QString& text) {
    return !text.trimmed().isEmpty();
}

}  // namespace

channels::ReceiptRequest build_receipt_request(const std::vector<std::vector<QString>>& table,
                                               const QString& buyer, const QString& buyer_number,
                                               const OptionMap& options) {
    const auto& names = table.at(0);
    const auto& quantities = table.at(1);
    const auto& prices = table.at(2);
    std::vector<std::string> item_names;
    std::vector<WholeNumber> item_quantities, item_prices;
    // The names set the number of rows. The three lists grow together or not at all, so index i
    // means the same item in each; a row left out closes the gap instead of leaving an empty
    // place.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (auto row = accepted_row(names[i], quantities.at(i), prices.at(i))) {
            item_names.push_back(std::move(row->name));
            item_quantities.push_back(std::move(row->quantity));
            item_prices.push_back(std::move(row->price));
        }
    }
    channels::ReceiptRequest request;
    request.set("版本", std::string("正式版"));
    request.set("買受人", buyer.toStdString());
    request.set("買受人統一編號", buyer_number.toStdString());
    request.set("品名", std::move(item_names));
    request.set("數量", std::move(item_quantities));
    request.set("單件價格", std::move(item_prices));
    request.set("存檔路徑", std::string(channels::kDefaultOutputFolder));
    // These are the option names that Parameters creates; a name changed in one place only makes
    // at() throw here.
    for (const char* key : {"顯示免用統一發票章", "顯示負責人章", "顯示日期", "年", "月", "日"}) {
        request.set(key, request_value(options.at(key)));
    }
    return request;
}

std::optional<LeftOutRow> left_out_row(const QString& name, const QString& quantity,
                                       const QString& price) {
    if (!holds_something(name) && !holds_something(quantity) && !holds_something(price)) {
        return std::nullopt;
    }
    const RowReading row(name, quantity, price);
    // An unshaped row has no name and lacks at least one number. As some cell holds something,
    // exactly one number is filled, so testing the quantity settles which.
    if (!row.shaped()) {
        if (row.quantity) {
            return LeftOutRow{"只有數量，沒有品名和單價", "商品名稱"};
        }
        return LeftOutRow{"只有單價，沒有品名和數量", "商品名稱"};
    }
    if (!row.read_quantity && !row.read_price) {
        return LeftOutRow{"的數量和單價不是整數", "商品數量"};
    }
    if (!row.read_quantity) {
        return LeftOutRow{"的數量不是整數", "商品數量"};
    }
    if (!row.read_price) {
        return LeftOutRow{"的單價不是整數", "商品單價"};
    }
    return std::nullopt;
}

QString total_status_text(const std::vector<std::vector<QString>>& table) {
    const QString input_error = "金額輸入錯誤";
    mpz_class total = 0;
    try {
        const auto& quantities = table.at(1);
        const auto& prices = table.at(2);
        // Quantities 2 and 3 at prices 10 and 5 give 35. A row with one number missing adds
        // nothing, though the request may still take it with 0 in that place. The sum is a GMP
        // integer, so huge entries reach the limit check below without wrapping round. A price
        // column shorter than the quantities throws and ends as the input error.
        for (std::size_t i = 0; i < quantities.size(); ++i) {
            if (quantities[i].isEmpty() || prices.at(i).isEmpty()) {
                continue;
            }
            const auto quantity = read_whole_number(quantities[i].toStdString());
            const auto price = read_whole_number(prices[i].toStdString());
            if (!quantity || !price) {
                return input_error;
            }
            total += *quantity * *price;
        }
    } catch (const std::exception&) {
        return input_error;
    }
    if (total > 999999) {
        return "金額超過上限";
    }
    return "總額" + QString::fromStdString(total.get_str()) + "元";
}

QDate receipt_date(const OptionMap& options) {
    const auto* year = std::get_if<long long>(&options.at("年"));
    const auto* month = std::get_if<long long>(&options.at("月"));
    const auto* day = std::get_if<long long>(&options.at("日"));
    if (!year || !month || !day) {
        return {};
    }
    // QDate does the calendar check: 2025, 2, 30 gives an invalid date, the same answer as for
    // parts of the wrong type.
    return QDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
}

QString next_busy_caption(const QString& current) {
    if (current == "輸出中.") {
        return "輸出中..";
    }
    if (current == "輸出中..") {
        return "輸出中...";
    }
    return "輸出中.";
}

}  // namespace kestrune::window
