// A receipt request as JSON, the form of `kestrune-receipt --request FILE.json` and of the
// journal: one object with the thirteen keys of a receipt request.
//
//   {"版本": "正式版", "買受人": "王小明", "買受人統一編號": "12345678",
//    "品名": ["蘋果", "香蕉"], "數量": [3, "2"], "單件價格": [10, "123456789012345678901234"],
//    "存檔路徑": "C:/Kestrune/免用統一發票收據/",
//    "顯示免用統一發票章": true, "顯示負責人章": false, "顯示日期": true,
//    "年": 2025, "月": 1, "日": 4}
//
// Whole numbers ("數量", "單件價格", "年", "月", "日") are JSON integers of any size (read from
// their text, never through a floating-point number) or texts that read as whole numbers
// ("１２", " 7 ", "1_000"); 2.5, 1e3 and "abc" are refused. Flags are JSON true or false.
//
// A request given on the command line (`--request`, `--requests -`) may carry one key more,
// "allow_empty" (true or false, default false): whether it may be issued with no items at all,
// as a receipt of NT$0 (request_runs.h). The journal keeps the thirteen keys only.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "model/request_model.h"

namespace kestrune::receipt {

// Reads a request. Throws RequestError (host/receipt/failure.h) naming the key when a key is
// missing, unknown, given twice or holds a value of the wrong kind; throws std::invalid_argument
// when the text is not JSON or not one JSON object.
channels::ReceiptRequest parse_request_json(std::string_view json_text);

// The command line's key beside the thirteen.
inline constexpr const char* kAllowEmpty = "allow_empty";

struct CommandRequest {
    channels::ReceiptRequest request;
    bool allow_empty = false;  // "allow_empty": true
};

// Reads a request given on the command line: as parse_request_json, with "allow_empty" allowed
// (once, true or false; RequestError naming it otherwise).
CommandRequest parse_command_request_json(std::string_view json_text);

// The request as JSON in the form above, keys in the request's order; whole numbers that fit in
// 64 bits as JSON integers, larger ones as digit texts. parse_request_json reads it back.
nlohmann::ordered_json request_to_json(const channels::ReceiptRequest& request);

}  // namespace kestrune::receipt
