// Fuzzes the settings queue's JSON reader (parse_queue_json) on arbitrary text, then queues what
// it read with Document::set and writes a check_dict of the same texts back as JSON, as the
// command-line tool does with a listing.
//
// A bad queue must be a DocweaveError; anything else escaping is a finding.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string_view>
#include <utility>

#include "Docweave/package/error.h"
#include "Docweave/queue_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static docweave::Docweave::Document document(std::cerr);
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    try {
        const auto queue = docweave::parse_queue_json(json);
        document.delete_();
        docweave::InsertionOrderedMap<docweave::CheckRecord> listing;
        for (const auto& entry : queue) {
            document.set(entry.old_text, entry.new_text, entry.options);
            listing.put(entry.old_text, {{entry.new_text}});
        }
        document.check_dict = std::move(listing);
        (void)docweave::check_dict_json(document);
    } catch (const docweave::DocweaveError&) {
    }
    return 0;
}
