// What one receipt says, read from a receipt request (model/channels.h): the request's thirteen
// keys checked and turned into values, every amount computed exactly, every text cleaned once
// (receipt_text.h), so the file name, the document and the book see one text.
#pragma once

#include <gmpxx.h>

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/request_model.h"

namespace kestrune::receipt {

// The item table of the receipt has this many lines.
inline constexpr std::size_t kItemLines = 7;

// Texts from the request are kept as they are cleaned (receipt_text.h clean_text): characters,
// which the document, the file name and the widths take without decoding them again.
struct ReceiptItem {
    std::u32string name;  // cleaned
    mpz_class quantity;
    mpz_class unit_price;
    mpz_class amount;  // quantity x unit_price
};

struct ReceiptContent {
    std::string version;             // "版本", as sent
    std::u32string buyer;            // cleaned
    std::u32string buyer_number;     // cleaned
    std::vector<ReceiptItem> items;  // at most kItemLines
    mpz_class total;                 // sum of the amounts, any size and sign
    std::string output_folder;       // "存檔路徑", as sent (a Windows path)
    bool show_exempt_stamp = false;
    bool show_owner_seal = false;
    bool show_date = true;
    std::chrono::year_month_day date;  // a real Gregorian date from 1912-01-01 (民國元年) on
};

// Reads `request`. Throws RequestError naming the key when a key is missing or holds the wrong
// type, when "品名", "數量" and "單件價格" differ in length or hold more than kItemLines items,
// when a number is not a whole number, or when "年", "月", "日" are not a date from 1912 on
// (the date is checked also when "顯示日期" is false), or when "存檔路徑" is empty. Keys other
// than the thirteen are refused.
ReceiptContent read_receipt_content(const channels::ReceiptRequest& request);

// A receipt request read once, before the issuer holds any folder: the request as sent (the
// journal keeps it so, for the book and a reissue), the folder it names, and what its receipt
// says or why it cannot be issued. A caller that looks at the content before it issues (the
// command line's check for items) reads the request into one and hands that on; implicit, so a
// request as sent may be handed to ReceiptIssuer::issue, which then reads it here. Never throws
// for the request's contents (they go to `fault`).
struct ReadRequest {
    ReadRequest(const channels::ReceiptRequest& request);

    nlohmann::ordered_json as_sent;         // request_to_json (request_json.h)
    std::string output_folder;              // "存檔路徑" when it is a text, else ""
    std::optional<ReceiptContent> content;  // read_receipt_content; absent when it threw
    std::string fault;                      // then its reason (RequestError's text)
};

}  // namespace kestrune::receipt
