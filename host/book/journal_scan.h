// The fast read of a whole journal, for the receipt book: the lines of Journal::read_lines parsed
// in place by simdjson (a journal of 100,000 receipts in a fraction of a second, where the
// general JSON reader of Journal::read takes seconds).
//
// The same lines as Journal::read: every line that holds a JSON object is visited in order, a
// line that does not (torn, damaged, not UTF-8) is skipped with the same warning, blank lines are
// passed over.
#pragma once

#include <simdjson.h>

#include <functional>
#include <string>

#include "host/receipt/journal.h"

namespace kestrune::receipt {

// Calls `visit` with every line of `journal` that holds a JSON object. The object and every view
// taken from it are valid during the call only. Throws std::system_error as Journal::read.
void scan_journal(const Journal& journal,
                  const std::function<void(simdjson::dom::object entry)>& visit,
                  const std::function<void(const std::string& message)>& warn);

// The text under `key` of `entry`; empty when it is missing or not a text.
std::string_view text_field(simdjson::dom::object entry, std::string_view key);

}  // namespace kestrune::receipt
