/*
 * Turns the JSON settings queue into typed entries and writes a document's placeholder listing
 * back as JSON. Parsed text goes entry by entry through read_entry, which picks the kind by its
 * key and hands an EntryReader to the matching read function; the results gather in one
 * QueueEntries. EntryReader does the type checks and raises errors naming the entry and key.
 * Nothing touches a Document until queue_into runs, so a parse failure leaves it unchanged.
 * check_dict_json is independent of that path and only reads the document.
 */
#include "Docweave/queue_json.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "Docweave/package/error.h"

namespace docweave {

namespace {

using nlohmann::json;

// Reads one entry's values, naming the entry and the key in every complaint.
class EntryReader {
  public:
    // `where` names the object in complaints: "queue entry 3", "queue entry 3, record 0 ...".
    EntryReader(const json& entry, std::string where) : entry_(entry), where_(std::move(where)) {}

    // Lets callers build their own message for a missing key, which fail() cannot report.
    const std::string& where() const { return where_; }

    // The key must be present in the entry: at() throws the library's own exception otherwise, so
    // missing keys are reported by separate throws.
    [[noreturn]] void fail(std::string_view key, std::string_view expected) const {
        const json& value = entry_.at(std::string(key));
        throw DocweaveError(where_ + ", key \"" + std::string(key) + "\": expected " +
                            std::string(expected) + ", got " + std::string(value.type_name()) +
                            " " + value.dump(-1, ' ', false, json::error_handler_t::replace));
    }

    // The value under `key`, or nullptr when the key is missing or null.
    const json* find(std::string_view key) const {
        const auto it = entry_.find(std::string(key));
        // The pointer leads into the entry's own tree, so it is valid only while that JSON object
        // lives unchanged.
        return it == entry_.end() || it->is_null() ? nullptr : &*it;
    }

    // "old" and "new": required, a text or a number in its text form.
    std::string required_text(std::string_view key) const {
        const json* value = find(key);
        if (!value) {
            throw DocweaveError(where_ + ": key \"" + std::string(key) + "\" is missing");
        }
        if (value->is_string()) {
            return value->get<std::string>();
        }
        // Must come before the is_number_integer test, which is also true for unsigned values:
        // 18446744073709551615 read as long long would turn into -1.
        if (value->is_number_unsigned()) {
            return TextForm(value->get<unsigned long long>()).text();
        }
        if (value->is_number_integer()) {
            return TextForm(value->get<long long>()).text();
        }
        if (value->is_number_float()) {
            return TextForm(value->get<double>()).text();
        }
        // Booleans, arrays and objects end up here; null was already reported as missing above.
        fail(key, "a text or a number");
    }

    // Leaves `out` untouched when the key is missing or null, as the other optional readers do, so
    // an option not given stays empty. An empty string still counts as given.
    void text(std::string_view key, std::optional<std::string>& out) const {
        if (const json* value = find(key)) {
            if (!value->is_string()) {
                fail(key, "a text");
            }
            out = value->get<std::string>();
        }
    }

    // Accepts integers and fractions alike; `unit` serves only the error message, and no
    // conversion is made.
    void number(std::string_view key, std::optional<double>& out, std::string_view unit) const {
        if (const json* value = find(key)) {
            if (!value->is_number()) {
                fail(key, "a number of " + std::string(unit));
            }
            out = value->get<double>();
        }
    }

    void points(std::string_view key, std::optional<wordml::Length>& out) const {
        // Read as a plain double first, so that a missing key leaves `out` empty instead of
        // becoming a length of zero.
        std::optional<double> value;
        number(key, value, "points");
        if (value) {
            out = wordml::Length::pt(*value);
        }
    }

    void boolean(std::string_view key, std::optional<bool>& out) const {
        if (const json* value = find(key)) {
            if (!value->is_boolean()) {
                fail(key, "true or false");
            }
            out = value->get<bool>();
        }
    }

    void alignment(std::string_view key, std::optional<wordml::ParagraphAlignment>& out) const {
        static constexpr std::pair<std::string_view, wordml::ParagraphAlignment> kNames[] = {
            {"left", wordml::ParagraphAlignment::left},
            {"center", wordml::ParagraphAlignment::center},
            {"right", wordml::ParagraphAlignment::right},
            {"justify", wordml::ParagraphAlignment::justify}};
        const json* value = find(key);
        if (!value) {
            return;
        }
        if (value->is_string()) {
            for (const auto& [name, alignment] : kNames) {
                // The match is exact and case-sensitive, so "Left" falls through to the same
                // failure as a value that is not a string.
                if (value->get_ref<const std::string&>() == name) {
                    out = alignment;
                    return;
                }
            }
        }
        fail(key, "one of \"left\", \"center\", \"right\", \"justify\"");
    }

    void color(std::string_view key, std::optional<ColorComponents>& out) const {
        const json* value = find(key);
        if (!value) {
            return;
        }
        if (!value->is_array() || value->size() != 3) {
            fail(key, "[red, green, blue], three integers");
        }
        // Collected in a local first, so `out` is set only once all three components have passed.
        ColorComponents components{};
        for (std::size_t i = 0; i < 3; ++i) {
            const json& component = (*value)[i];
            // is_number_integer below also accepts unsigned values, and 9223372036854775808 would
            // wrap to a negative number in long long, so values above LLONG_MAX are refused first.
            if (component.is_number_unsigned() &&
                component.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)) {
                fail(key, "[red, green, blue], three integers from 0 to 255");
            }
            // A number written with a fraction is refused even when whole: 12.0 is a float to the
            // parser.
            if (!component.is_number_integer()) {
                fail(key, "[red, green, blue], three integers");
            }
            components[i] = component.get<long long>();
        }
        out = components;
    }

  private:
    // Held by reference: the JSON object must outlive the reader, so never build one on a
    // temporary.
    const json& entry_;
    std::string where_;
};

// The options of Document::set, each under its own name.
SetOptions read_options(const EntryReader& read) {
    // Every option starts empty and is filled only if its key is there. Font sizes become Length
    // values, while indents, spacing and image sizes stay plain doubles in the unit named.
    SetOptions o;
    read.text("new_font_name", o.new_font_name);
    read.text("new_font_name_Chinese", o.new_font_name_Chinese);
    read.points("new_font_size", o.new_font_size);
    read.alignment("new_alignment", o.new_alignment);
    read.number("left_indent", o.left_indent, "points");
    read.number("line_spacing", o.line_spacing, "points");
    read.color("font_color", o.font_color);
    read.points("remark_new_font_size", o.remark_new_font_size);
    read.text("image_path", o.image_path);
    read.number("image_height", o.image_height, "inches");
    read.number("image_width", o.image_width, "inches");
    read.boolean("image_fixed_ratio", o.image_fixed_ratio);
    return o;
}

std::string entry_name(std::size_t index) {
    return "queue entry " + std::to_string(index);
}

QueuedReplacement read_replacement(const EntryReader& read) {
    QueuedReplacement out;
    out.old_text = read.required_text("old");
    out.new_text = read.required_text("new");
    out.options = read_options(read);
    return out;
}

// One value of a record: a text or a number, or an object {"new": ..., options}.
RecordValue read_record_value(const std::string& placeholder, const json& value,
                              const std::string& where) {
    if (value.is_object()) {
        const EntryReader read(value, where);
        return {placeholder, read.required_text("new"), read_options(read)};
    }
    // Wraps a bare value so it takes the same path as the object form: 3 is read as {"new": 3}. A
    // null is therefore reported as a missing "new". The holder is a named local because the
    // reader only refers to it.
    const json holder = {{"new", value}};
    return {placeholder, EntryReader(holder, where).required_text("new"), {}};
}

QueuedRowRepeat read_repeat(const EntryReader& read) {
    QueuedRowRepeat out;
    out.marker = read.required_text("repeat_row");
    if (const json* rows = read.find("rows")) {
        // The parser stores non-negative whole numbers as unsigned, so -1 and 2.0 fail the first
        // test, 0 the second and 1001 the third. A missing or null "rows" keeps the default of 1.
        if (!rows->is_number_unsigned() || rows->get<unsigned long long>() == 0 ||
            rows->get<unsigned long long>() > 1000) {
            read.fail("rows", "a whole number of rows from 1 to 1000");
        }
        out.rows = rows->get<std::size_t>();
    }
    const json* records = read.find("records");
    if (!records) {
        throw DocweaveError(read.where() + ": key \"records\" is missing");
    }
    // An empty array is accepted; Document::apply_repeats then makes no copies but still removes
    // the template rows.
    if (!records->is_array()) {
        read.fail("records", "an array of records, each {\"placeholder\": value, ...}");
    }
    for (std::size_t i = 0; i < records->size(); ++i) {
        const json& record = (*records)[i];
        const std::string where = read.where() + ", record " + std::to_string(i);
        if (!record.is_object()) {
            throw DocweaveError(where + ": expected an object {\"placeholder\": value, ...}, got " +
                                std::string(record.type_name()));
        }
        RowRecord values;
        // This json type keeps object keys sorted and unique, so placeholders arrive in key order,
        // not as written, and each name comes once.
        for (const auto& [placeholder, value] : record.items()) {
            values.push_back(read_record_value(placeholder, value,
                                               where + ", placeholder \"" + placeholder + "\""));
        }
        out.records.push_back(std::move(values));
    }
    return out;
}

QueuedCondition read_condition(const EntryReader& read) {
    static constexpr BlockScope kScopes[] = {BlockScope::paragraph, BlockScope::row,
                                             BlockScope::table};
    QueuedCondition out;
    out.marker = read.required_text("keep_if");
    // Kept optional to tell a missing "value" from false; QueuedCondition's own default is true,
    // so without the check below an omitted key would silently mean keep.
    std::optional<bool> value;
    read.boolean("value", value);
    if (!value) {
        throw DocweaveError(read.where() + ": key \"value\" (true or false) is missing");
    }
    out.value = *value;
    if (const json* scope = read.find("scope")) {
        // Compares against block_scope_name, the same function that writes "block" in
        // check_dict_json, so both directions share one spelling.
        const auto known = [&](BlockScope candidate) {
            return scope->is_string() &&
                   scope->get_ref<const std::string&>() == block_scope_name(candidate);
        };
        const auto* match = std::find_if(std::begin(kScopes), std::end(kScopes), known);
        if (match == std::end(kScopes)) {
            read.fail("scope", "one of \"paragraph\", \"row\", \"table\"");
        }
        out.scope = *match;
    }
    return out;
}

void read_entry(const json& entry, std::size_t index, QueueEntries& out) {
    if (!entry.is_object()) {
        throw DocweaveError(entry_name(index) +
                            ": expected an object {\"old\": ..., \"new\": ...}, {\"repeat_row\": "
                            "..., \"records\": [...]} or {\"keep_if\": ..., \"value\": ...}, got " +
                            std::string(entry.type_name()));
    }
    const EntryReader read(entry, entry_name(index));
    // contains() counts a key holding null as present, unlike find(). So {"repeat_row": null} is
    // still taken as a repeat and then refused for its missing marker.
    const bool repeat = entry.contains("repeat_row"), condition = entry.contains("keep_if");
    // Adds up the kinds present: "old" with "keep_if" gives 2 and is refused. "new" is not
    // counted, so beside "repeat_row" it is simply ignored.
    if (static_cast<int>(repeat) + static_cast<int>(condition) +
            static_cast<int>(entry.contains("old")) >
        1) {
        throw DocweaveError(entry_name(index) +
                            ": an entry is one of a replacement (\"old\"), a repeated row "
                            "(\"repeat_row\") or a condition (\"keep_if\"), not several");
    }
    if (repeat) {
        out.repeats.push_back(read_repeat(read));
    } else if (condition) {
        out.conditions.push_back(read_condition(read));
    } else {
        // An entry with none of the three keys also lands here and is reported as missing "old".
        out.replacements.push_back(read_replacement(read));
    }
}

}  // namespace

// Queues by kind, not in the order of the JSON array: a "keep_if" written before an "old" entry is
// still queued after it.
void QueueEntries::queue_into(Docweave::Document& document) const {
    for (const auto& entry : replacements) {
        document.set(entry.old_text, entry.new_text, entry.options);
    }
    for (const auto& entry : repeats) {
        document.repeat_row(entry.marker, entry.records, entry.rows);
    }
    for (const auto& entry : conditions) {
        document.keep_if(entry.marker, entry.value, entry.scope);
    }
}

QueueEntries parse_queue(std::string_view text) {
    json queue;
    try {
        queue = json::parse(text);
    } catch (const json::parse_error& error) {
        throw DocweaveError(std::string("queue is not valid JSON: ") + error.what());
    } catch (const json::out_of_range& error) {  // a number no double holds, such as 1e400
        throw DocweaveError(std::string("queue holds a number too large to read: ") + error.what());
    }
    if (!queue.is_array()) {
        throw DocweaveError(
            "queue must be a JSON array of {\"old\": ..., \"new\": ...} objects, "
            "got " +
            std::string(queue.type_name()));
    }
    QueueEntries entries;
    // The first bad entry throws and discards what was gathered, so the caller gets the whole
    // queue or nothing. An empty array gives empty entries.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        read_entry(queue[i], i, entries);
    }
    return entries;
}

std::vector<QueuedReplacement> parse_queue_json(std::string_view text) {
    auto entries = parse_queue(text);
    if (!entries.repeats.empty() || !entries.conditions.empty()) {
        throw DocweaveError(
            "queue holds repeated rows or conditions (\"repeat_row\", \"keep_if\"), which "
            "parse_queue_json cannot hand on: read it with parse_queue");
    }
    // The move is needed because returning a member of a local would otherwise copy the vector.
    return std::move(entries.replacements);
}

std::string check_dict_json(const Docweave::Document& document) {
    // With no markers the second loop adds nothing, leaving only the listed texts.
    return check_dict_json(document, {});
}

std::string check_dict_json(const Docweave::Document& document,
                            const InsertionOrderedMap<std::vector<MarkerPlace>>& markers) {
    auto out = nlohmann::ordered_json::object();  // keeps the listing's order
    if (document.check_dict) {
        for (const auto& [placeholder, record] : *document.check_dict) {
            out[placeholder] = {{"text", record.text}};
        }
    }
    for (const auto& [marker, places] : markers) {
        // Indexing adds "markers" beside an existing "text", or appends a new entry for a marker
        // not listed. The reference stays valid because the loop below adds no key to `out`; a new
        // key could move the ordered object's elements.
        auto& listed = out[marker]["markers"];
        // Set explicitly so that a marker with no places shows as [] and not null.
        listed = nlohmann::ordered_json::array();
        for (const auto& place : places) {
            nlohmann::ordered_json item = {{"rule", place.rule},
                                           {"part", place.part},
                                           {"block", block_scope_name(place.block)}};
            if (place.block != BlockScope::paragraph) {
                item["row"] = place.row;
                item["rows"] = place.rows;
            }
            item["texts"] = place.texts;
            listed.push_back(std::move(item));
        }
    }
    // Indents by two spaces and leaves non-ASCII characters unescaped, so placeholders stay
    // readable in the output.
    return out.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace docweave
