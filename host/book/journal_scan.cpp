/*
 * Parses each journal line with simdjson and hands its object to the caller, or reports the line
 * as damaged and goes on.
 */
#include "host/book/journal_scan.h"

namespace kestrune::receipt {

static_assert(Journal::kLinePadding >= simdjson::SIMDJSON_PADDING,
              "the journal's lines are parsed in place");

void scan_journal(const Journal& journal,
                  const std::function<void(simdjson::dom::object entry)>& visit,
                  const std::function<void(const std::string& message)>& warn) {
    simdjson::dom::parser parser;
    journal.read_lines([&](std::string_view line, std::size_t number) {
        simdjson::dom::object entry;
        // Parsing in place reads past the line's end, which the padding asserted above allows.
        // Valid JSON that is not an object fails in get() and counts as damaged.
        if (parser.parse(line.data(), line.size(), /*realloc_if_needed=*/false).get(entry) !=
            simdjson::SUCCESS) {
            warn(journal.damaged_line_message(number));
            return;
        }
        visit(entry);
    });
}

std::string_view text_field(simdjson::dom::object entry, std::string_view key) {
    std::string_view text;
    if (entry[key].get(text) != simdjson::SUCCESS) {
        return {};
    }
    return text;
}

}  // namespace kestrune::receipt
