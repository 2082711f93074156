/*
 * Turns the entries of a request into checked values in one pass that ends at the first fault:
 * unknown keys first, then the texts, the three item lists, the folder, the switches and the date.
 * One helper finds a value and checks its type, another turns decimal text into an exact integer,
 * and both report a fault as a RequestError that carries the key. ReadRequest runs this pass and
 * keeps the reason of such a fault as text, so its caller looks at a field instead of catching an
 * exception.
 */
#include "host/receipt/receipt_content.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "common/whole_number.h"
#include "host/receipt/failure.h"
#include "host/receipt/receipt_text.h"
#include "host/receipt/request_json.h"

namespace kestrune::receipt {

namespace {

using channels::ReceiptRequest;
using channels::WholeNumber;

// Nothing is converted: the stored alternative must be exactly T, so a list sent where a text is
// due is refused. The result is a reference to the value held elsewhere, which callers copy or use
// while the request lives. `type_name` completes the message "must be ...".
template <class T>
const T& value_of(const ReceiptRequest& request, std::string_view key, const char* type_name) {
    const channels::RequestValue* value = nullptr;
    try {
        value = &request.at(key);
    } catch (const std::out_of_range&) {
        throw RequestError(key, "missing from the request");
    }
    if (const T* typed = std::get_if<T>(value)) {
        return *typed;
    }
    throw RequestError(key, std::string("must be ") + type_name);
}

// `where` goes in front of the message: "item 2 " for an entry of a list, giving `item 2 is not a
// whole number ("abc")`, and "" for a field that stands alone.
mpz_class whole_number(std::string_view key, const WholeNumber& number, const std::string& where) {
    const std::optional<mpz_class> value = read_whole_number(number.decimal);
    if (!value) {
        throw RequestError(key, where + "is not a whole number (\"" + number.decimal + "\")");
    }
    return *value;
}

// A date part read as a whole number within [low, high].
unsigned date_part(const ReceiptRequest& request, std::string_view key, long low, long high) {
    const mpz_class value =
        whole_number(key, value_of<WholeNumber>(request, key, "a whole number"), "");
    // Compared as big integers before any narrowing, so a number of fifty digits is refused here
    // rather than cut down to one that seems to fit.
    if (value < low || value > high) {
        throw RequestError(key, value.get_str() + " is out of range (" + std::to_string(low) +
                                    " to " + std::to_string(high) + ")");
    }
    // The callers' bounds lie between 1 and 9999, so neither get_si nor the cast can lose
    // anything.
    return static_cast<unsigned>(value.get_si());
}

// Runs before any value is read, so a misspelled key is reported under the name it was sent with,
// not as the absence of the right one.
void refuse_unknown_keys(const ReceiptRequest& request) {
    for (const auto& [key, value] : request.entries()) {
        if (std::find(channels::kReceiptRequestKeys.begin(), channels::kReceiptRequestKeys.end(),
                      key) == channels::kReceiptRequestKeys.end()) {
            throw RequestError(key, "is not a key of a receipt request");
        }
    }
}

}  // namespace

ReceiptContent read_receipt_content(const ReceiptRequest& request) {
    refuse_unknown_keys(request);
    ReceiptContent content;
    content.version = value_of<std::string>(request, "版本", "a text");
    content.buyer = clean_text(value_of<std::string>(request, "買受人", "a text"));
    content.buyer_number = clean_text(value_of<std::string>(request, "買受人統一編號", "a text"));

    const auto& names = value_of<std::vector<std::string>>(request, "品名", "a list of texts");
    const auto& quantities =
        value_of<std::vector<WholeNumber>>(request, "數量", "a list of whole numbers");
    const auto& prices =
        value_of<std::vector<WholeNumber>>(request, "單件價格", "a list of whole numbers");
    if (names.size() > kItemLines) {
        throw RequestError("品名", std::to_string(names.size()) + " items, but a receipt has " +
                                       std::to_string(kItemLines) + " lines");
    }
    // The loop below indexes all three lists with one `i`, so equal lengths must be settled first.
    // Three empty lists pass and leave no items and a total of 0.
    if (quantities.size() != names.size()) {
        throw RequestError("數量", std::to_string(quantities.size()) + " quantities for " +
                                       std::to_string(names.size()) + " items");
    }
    if (prices.size() != names.size()) {
        throw RequestError("單件價格", std::to_string(prices.size()) + " prices for " +
                                           std::to_string(names.size()) + " items");
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string where = "item " + std::to_string(i + 1) + " ";
        ReceiptItem item{clean_text(names[i]), whole_number("數量", quantities[i], where),
                         whole_number("單件價格", prices[i], where), 0};
        // Exact at any size: 3 x 250 adds 750 to the total. No sign is checked here, so a product
        // below zero lowers the total.
        item.amount = item.quantity * item.unit_price;
        content.total += item.amount;
        content.items.push_back(std::move(item));
    }

    content.output_folder = value_of<std::string>(request, "存檔路徑", "a text");
    if (content.output_folder.empty()) {
        throw RequestError("存檔路徑", "is empty; it names the folder the receipt goes to");
    }
    content.show_exempt_stamp = value_of<bool>(request, "顯示免用統一發票章", "true or false");
    content.show_owner_seal = value_of<bool>(request, "顯示負責人章", "true or false");
    content.show_date = value_of<bool>(request, "顯示日期", "true or false");

    const unsigned year = date_part(request, "年", 1912, 9999);
    const unsigned month = date_part(request, "月", 1, 12);
    const unsigned day = date_part(request, "日", 1, 31);
    // Joining the parts checks nothing by itself. 2023, 2 and 29 each pass their own range, and
    // only ok() finds that the month has no such day; the fault is then put on the day.
    content.date = std::chrono::year{static_cast<int>(year)} / std::chrono::month{month} /
                   std::chrono::day{day};
    if (!content.date.ok()) {
        throw RequestError("日", std::to_string(year) + "-" + std::to_string(month) +
                                     " has no day " + std::to_string(day));
    }
    return content;
}

// The copy of the request is made before the body runs, so it is there whether or not the content
// can be read.
ReadRequest::ReadRequest(const ReceiptRequest& request) : as_sent(request_to_json(request)) {
    try {
        // Read apart from the content, so the folder is known even when the fault lies in another
        // key.
        output_folder = request.get<std::string>("存檔路徑");
    } catch (const std::exception&) {
        // Missing or not a text: read_receipt_content below says so.
    }
    try {
        // When the call throws, the assignment never happens and `content` stays empty. Only
        // RequestError ends here; other exceptions, such as a failed allocation, leave the
        // constructor.
        content = read_receipt_content(request);
    } catch (const RequestError& error) {
        fault = error.what();
    }
}

}  // namespace kestrune::receipt
