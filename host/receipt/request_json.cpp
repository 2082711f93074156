/*
 * Turns JSON text into a checked receipt request, and a request back into JSON. Parsing runs in
 * two passes: a SAX handler first records the top object's fields in the order written, repeats
 * included, and then each expected key is looked up among them and converted to the type its name
 * calls for. Recording before judging is what lets repeated and unknown keys be refused and
 * numbers keep their exact digits. Text that is not a JSON object raises std::invalid_argument,
 * while a fault tied to one key raises RequestError, so callers have two kinds of error to expect.
 */
#include "host/receipt/request_json.h"

#include <gmpxx.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/whole_number.h"
#include "host/receipt/failure.h"

namespace kestrune::receipt {

namespace {

using channels::ReceiptRequest;
using channels::WholeNumber;

// One JSON value below the top object, as read: scalars keep a number's own text.
struct JsonScalar {
    enum class Kind { text, flag, number, null, nested } kind = Kind::null;
    std::string text;  // the text, or a number as written
    bool flag = false;
};

// One member of the top object. When is_list is set the value is in items and scalar keeps its
// default null; otherwise the value is in scalar and items stays empty.
struct JsonField {
    std::string key;
    bool is_list = false;
    JsonScalar scalar;
    std::vector<JsonScalar> items;
};

// Collects the top object's fields for nlohmann::json::sax_parse. Objects, and lists inside
// lists, are recorded as "nested" and refused when the field is converted.
class FieldCollector {
  public:
    using json = nlohmann::json;

    bool null() { return add({JsonScalar::Kind::null, "", false}); }
    bool boolean(bool value) { return add({JsonScalar::Kind::flag, "", value}); }
    bool number_integer(json::number_integer_t value) { return number(std::to_string(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return number(std::to_string(value)); }
    // The double is ignored in favour of the source text. The parser also reports integers too big
    // for 64 bits here, so 18446744073709551616 arrives with all its digits instead of rounded.
    bool number_float(json::number_float_t, const json::string_t& text) { return number(text); }
    bool string(json::string_t& value) {
        return add({JsonScalar::Kind::text, std::move(value), false});
    }
    bool binary(json::binary_t&) { return add({JsonScalar::Kind::nested, "", false}); }
    // The test uses the depth before this object is entered: at 0 it is the request itself, deeper
    // it is a value that no key accepts.
    bool start_object(std::size_t) {
        if (depth_ >= 1) {
            mark_nested();
        }
        return open();
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) {
        if (depth_ == 0) {
            throw std::invalid_argument("the request must be a JSON object, not a list");
        }
        // A list directly under a key makes the field a list, even when it turns out empty; a list
        // any deeper is marked as nested.
        if (depth_ == 1) {
            fields_.back().is_list = true;
        } else {
            mark_nested();
        }
        return open();
    }
    bool end_array() { return close(); }
    bool key(json::string_t& key) {
        // Keys of inner objects are skipped, so in {"年": {"月": 1}} the inner key never becomes a
        // field of its own and 年 is still the last field, the one marked nested.
        if (depth_ == 1) {
            fields_.push_back({std::move(key), false, {}, {}});
        }
        return true;
    }
    // Throws instead of returning false, so a syntax error cannot end as a half-filled list of
    // fields.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        throw std::invalid_argument(std::string("the request is not valid JSON: ") + error.what());
    }

    std::vector<JsonField> take() { return std::move(fields_); }

  private:
    bool number(const std::string& text) { return add({JsonScalar::Kind::number, text, false}); }

    bool open() {
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }
    // Files a scalar by depth: 1 is the value of the latest key, 2 is an item if that key holds a
    // list, and everything else lies inside a nested value. The parser reports a key before its
    // value, so fields_ is not empty from depth 1 on.
    bool add(JsonScalar value) {
        if (depth_ == 0) {
            throw std::invalid_argument("the request must be a JSON object");
        }
        if (depth_ == 1) {
            fields_.back().scalar = std::move(value);
        } else if (depth_ == 2 && fields_.back().is_list) {
            fields_.back().items.push_back(std::move(value));
        } else {
            mark_nested();
        }
        return true;
    }
    // May run several times for one nested value: ["a", {"b": 1}] records "a" and then two nested
    // items, one for the object and one for its 1. The item count is then off, but conversion
    // stops at the first nested item, whose position is right.
    void mark_nested() {
        JsonField& field = fields_.back();
        if (field.is_list) {
            field.items.push_back({JsonScalar::Kind::nested, "", false});
        } else {
            field.scalar.kind = JsonScalar::Kind::nested;
        }
    }

    std::vector<JsonField> fields_;
    // Objects and lists currently open: 0 before the top object, 1 directly inside it.
    int depth_ = 0;
};

enum class KeyType { text, flag, whole_number, text_list, whole_number_list };

// A key not listed here is treated as a text, so a new key of another type needs its own line.
KeyType type_of(std::string_view key) {
    if (key == "品名") {
        return KeyType::text_list;
    }
    if (key == "數量" || key == "單件價格") {
        return KeyType::whole_number_list;
    }
    if (key == "年" || key == "月" || key == "日") {
        return KeyType::whole_number;
    }
    if (key.starts_with("顯示")) {
        return KeyType::flag;
    }
    return KeyType::text;
}

// Accepts a JSON number or a text holding one, which lets request_to_json write large numbers as
// texts and have them read back. The result is GMP's decimal form, not the spelling received.
std::optional<WholeNumber> whole_number(const JsonScalar& value) {
    if (value.kind != JsonScalar::Kind::number && value.kind != JsonScalar::Kind::text) {
        return std::nullopt;
    }
    const std::optional<mpz_class> number = read_whole_number(value.text);
    if (!number) {
        return std::nullopt;
    }
    return WholeNumber{number->get_str()};
}

std::string shown(const JsonScalar& value) {
    switch (value.kind) {
        case JsonScalar::Kind::text:
            return "\"" + value.text + "\"";
        case JsonScalar::Kind::number:
            return value.text;
        case JsonScalar::Kind::flag:
            return value.flag ? "true" : "false";
        case JsonScalar::Kind::null:
            return "null";
        case JsonScalar::Kind::nested:
            break;
    }
    return "a nested object or list";
}

channels::RequestValue convert(const JsonField& field) {
    const KeyType type = type_of(field.key);
    const bool wants_list = type == KeyType::text_list || type == KeyType::whole_number_list;
    // Checked before the value's kind, so an object given for a list key is reported as "must be a
    // list".
    if (field.is_list != wants_list) {
        throw RequestError(field.key, wants_list ? "must be a list" : "must not be a list");
    }
    const JsonScalar& value = field.scalar;
    switch (type) {
        case KeyType::text:
            if (value.kind != JsonScalar::Kind::text) {
                throw RequestError(field.key, "must be a text, not " + shown(value));
            }
            return value.text;
        case KeyType::flag:
            if (value.kind != JsonScalar::Kind::flag) {
                throw RequestError(field.key, "must be true or false, not " + shown(value));
            }
            return value.flag;
        case KeyType::whole_number:
            if (std::optional<WholeNumber> number = whole_number(value)) {
                return *number;
            }
            throw RequestError(field.key, "must be a whole number, not " + shown(value));
        case KeyType::text_list: {
            std::vector<std::string> texts;
            for (std::size_t i = 0; i < field.items.size(); ++i) {
                if (field.items[i].kind != JsonScalar::Kind::text) {
                    throw RequestError(field.key, "item " + std::to_string(i + 1) +
                                                      " must be a text, not " +
                                                      shown(field.items[i]));
                }
                texts.push_back(field.items[i].text);
            }
            return texts;
        }
        case KeyType::whole_number_list: {
            std::vector<WholeNumber> numbers;
            for (std::size_t i = 0; i < field.items.size(); ++i) {
                std::optional<WholeNumber> number = whole_number(field.items[i]);
                if (!number) {
                    // Positions count from 1: [1, 2, true] gives "item 3 must be a whole number,
                    // not true".
                    throw RequestError(field.key, "item " + std::to_string(i + 1) +
                                                      " must be a whole number, not " +
                                                      shown(field.items[i]));
                }
                numbers.push_back(std::move(*number));
            }
            return numbers;
        }
    }
    throw std::logic_error("unhandled key type");
}

// The result of sax_parse can be ignored because the collector's callbacks either return true or
// throw.
std::vector<JsonField> fields_of(std::string_view json_text) {
    FieldCollector collector;
    nlohmann::json::sax_parse(json_text, &collector);
    return collector.take();
}

// The request made of `fields`; a field named `also_allowed` (when not empty) is passed over.
ReceiptRequest request_of(const std::vector<JsonField>& fields, std::string_view also_allowed) {
    ReceiptRequest request;
    // Faults surface in the order of kReceiptRequestKeys, not of the request, and unknown keys
    // come last. A misspelled key is therefore reported as the correct key missing.
    for (const std::string_view key : channels::kReceiptRequestKeys) {
        const auto is_key = [&](const JsonField& field) { return field.key == key; };
        const auto found = std::find_if(fields.begin(), fields.end(), is_key);
        if (found == fields.end()) {
            throw RequestError(key, "missing from the request");
        }
        // JSON parsers let a repeated key through, and taking the first would silently drop the
        // other value.
        if (std::count_if(fields.begin(), fields.end(), is_key) > 1) {
            throw RequestError(key, "given more than once");
        }
        request.set(std::string(key), convert(*found));
    }
    for (const JsonField& field : fields) {
        if (std::find(channels::kReceiptRequestKeys.begin(), channels::kReceiptRequestKeys.end(),
                      field.key) == channels::kReceiptRequestKeys.end() &&
            (also_allowed.empty() || field.key != also_allowed)) {
            throw RequestError(field.key, "is not a key of a receipt request");
        }
    }
    return request;
}

}  // namespace

ReceiptRequest parse_request_json(std::string_view json_text) {
    return request_of(fields_of(json_text), "");
}

// Checks the extra key before the receipt's own keys, so its faults are reported first. When it is
// absent, allow_empty keeps the default of CommandRequest.
CommandRequest parse_command_request_json(std::string_view json_text) {
    const std::vector<JsonField> fields = fields_of(json_text);
    CommandRequest command;
    bool seen = false;
    for (const JsonField& field : fields) {
        if (field.key != kAllowEmpty) {
            continue;
        }
        if (seen) {
            throw RequestError(kAllowEmpty, "given more than once");
        }
        if (field.is_list || field.scalar.kind != JsonScalar::Kind::flag) {
            throw RequestError(kAllowEmpty, "must be true or false");
        }
        seen = true;
        command.allow_empty = field.scalar.flag;
    }
    // The extra key is still among the fields, so it has to be named here or it would be refused
    // as unknown.
    command.request = request_of(fields, kAllowEmpty);
    return command;
}

nlohmann::ordered_json request_to_json(const ReceiptRequest& request) {
    const auto number_json = [](const WholeNumber& number) -> nlohmann::ordered_json {
        const std::optional<mpz_class> value = read_whole_number(number.decimal);
        // The limit is that of a C++ long, which differs by platform: 3000000000 is written as a
        // number where long has 64 bits and as the text "3000000000" where it has 32. Each list
        // item is decided separately, so one list may mix both forms.
        if (value && value->fits_slong_p()) {
            return static_cast<long long>(value->get_si());
        }
        return number.decimal;
    };
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, value] : request.entries()) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, WholeNumber>) {
                    out[key] = number_json(v);
                } else if constexpr (std::is_same_v<V, std::vector<WholeNumber>>) {
                    // Starting from an explicit array makes an empty list come out as [] and not
                    // null.
                    nlohmann::ordered_json list = nlohmann::ordered_json::array();
                    for (const WholeNumber& n : v) {
                        list.push_back(number_json(n));
                    }
                    out[key] = std::move(list);
                } else {
                    out[key] = v;
                }
            },
            value);
    }
    return out;
}

}  // namespace kestrune::receipt
