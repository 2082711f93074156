#include "Docweave/queue_json.h"

#include <climits>

#include <nlohmann/json.hpp>

#include "Docweave/package/error.h"

namespace docweave {

namespace {

using nlohmann::json;

// Reads one entry's values, naming the entry and the key in every complaint.
class EntryReader {
  public:
    EntryReader(const json& entry, std::size_t index) : entry_(entry), index_(index) {}

    [[noreturn]] void fail(std::string_view key, std::string_view expected) const {
        const json& value = entry_.at(std::string(key));
        throw DocweaveError("queue entry " + std::to_string(index_) + ", key \"" +
                            std::string(key) + "\": expected " + std::string(expected) + ", got " +
                            std::string(value.type_name()) + " " +
                            value.dump(-1, ' ', false, json::error_handler_t::replace));
    }

    // The value under `key`, or nullptr when the key is missing or null.
    const json* find(std::string_view key) const {
        const auto it = entry_.find(std::string(key));
        return it == entry_.end() || it->is_null() ? nullptr : &*it;
    }

    // "old" and "new": required, a text or a number in its text form.
    std::string required_text(std::string_view key) const {
        const json* value = find(key);
        if (!value) {
            throw DocweaveError("queue entry " + std::to_string(index_) + ": key \"" +
                                std::string(key) + "\" is missing");
        }
        if (value->is_string()) {
            return value->get<std::string>();
        }
        if (value->is_number_unsigned()) {
            return TextForm(value->get<unsigned long long>()).text();
        }
        if (value->is_number_integer()) {
            return TextForm(value->get<long long>()).text();
        }
        if (value->is_number_float()) {
            return TextForm(value->get<double>()).text();
        }
        fail(key, "a text or a number");
    }

    void text(std::string_view key, std::optional<std::string>& out) const {
        if (const json* value = find(key)) {
            if (!value->is_string()) {
                fail(key, "a text");
            }
            out = value->get<std::string>();
        }
    }

    void number(std::string_view key, std::optional<double>& out, std::string_view unit) const {
        if (const json* value = find(key)) {
            if (!value->is_number()) {
                fail(key, "a number of " + std::string(unit));
            }
            out = value->get<double>();
        }
    }

    void points(std::string_view key, std::optional<wordml::Length>& out) const {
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
        ColorComponents components{};
        for (std::size_t i = 0; i < 3; ++i) {
            const json& component = (*value)[i];
            if (component.is_number_unsigned() &&
                component.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)) {
                fail(key, "[red, green, blue], three integers from 0 to 255");
            }
            if (!component.is_number_integer()) {
                fail(key, "[red, green, blue], three integers");
            }
            components[i] = component.get<long long>();
        }
        out = components;
    }

  private:
    const json& entry_;
    std::size_t index_;
};

QueuedReplacement read_entry(const json& entry, std::size_t index) {
    if (!entry.is_object()) {
        throw DocweaveError("queue entry " + std::to_string(index) +
                            ": expected an object {\"old\": ..., \"new\": ...}, got " +
                            std::string(entry.type_name()));
    }
    const EntryReader read(entry, index);
    QueuedReplacement out;
    out.old_text = read.required_text("old");
    out.new_text = read.required_text("new");
    auto& o = out.options;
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
    return out;
}

}  // namespace

std::vector<QueuedReplacement> parse_queue_json(std::string_view text) {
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
    std::vector<QueuedReplacement> entries;
    entries.reserve(queue.size());
    for (std::size_t i = 0; i < queue.size(); ++i) {
        entries.push_back(read_entry(queue[i], i));
    }
    return entries;
}

void queue_entries(Docweave::Document& document, const std::vector<QueuedReplacement>& queue) {
    for (const auto& entry : queue) {
        document.set(entry.old_text, entry.new_text, entry.options);
    }
}

std::string check_dict_json(const Docweave::Document& document) {
    auto out = nlohmann::ordered_json::object();  // keeps the listing's order
    if (document.check_dict) {
        for (const auto& [placeholder, record] : *document.check_dict) {
            out[placeholder] = {{"text", record.text}};
        }
    }
    return out.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace docweave
