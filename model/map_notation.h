// A receipt request in map notation, one line: what the standalone window prints for each
// request instead of sending it to a host.
//
// Header-only and free of Qt. Thread rule: a plain function without state.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "model/request_model.h"

namespace kestrune::channels {

namespace detail {

inline void append_quoted(std::string& out, std::string_view text) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    out += '\'';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\x";
                    out += kHexDigits[byte >> 4];
                    out += kHexDigits[byte & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '\'';
}

template <class Item, class Write>
void append_list(std::string& out, const std::vector<Item>& items, Write write) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            out += ", ";
        }
        write(items[i]);
    }
    out += ']';
}

}  // namespace detail

// The request in map notation on one line: {'版本': '正式版', '品名': ['筆', ''], '數量': [2, 3],
// '顯示日期': True, '年': 2025, ...}. Keys and texts in single quotes (a quote, a backslash and
// control characters escaped with a backslash), lists in square brackets, flags True or False,
// whole numbers in decimal. Entries in the request's order.
inline std::string to_map_notation(const ReceiptRequest& request) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : request.entries()) {
        if (!first) {
            out += ", ";
        }
        first = false;
        detail::append_quoted(out, key);
        out += ": ";
        std::visit(
            [&out](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) {
                    detail::append_quoted(out, v);
                } else if constexpr (std::is_same_v<V, bool>) {
                    out += v ? "True" : "False";
                } else if constexpr (std::is_same_v<V, WholeNumber>) {
                    out += v.decimal;
                } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
                    detail::append_list(
                        out, v, [&out](const std::string& s) { detail::append_quoted(out, s); });
                } else {
                    detail::append_list(out, v, [&out](const WholeNumber& n) { out += n.decimal; });
                }
            },
            value);
    }
    out += '}';
    return out;
}

}  // namespace kestrune::channels
