/*
 * Vets entry names byte by byte and renders them for messages; neither function keeps state or
 * alters its input.
 */
#include "Docweave/package/zip_entry.h"

#include <cstdio>

namespace docweave {

std::optional<std::string> unsafe_name_reason(std::string_view name) {
    if (name.empty()) {
        return "the name is empty";
    }
    if (name.find('\0') != std::string_view::npos) {
        return "the name contains a NUL byte";
    }
    // Any colon in second place counts, so "a:b" is refused like "C:x".
    if (name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':')) {
        return "the name is an absolute path";
    }
    std::size_t start = 0;
    // Whole segments are compared: "a/../b" is refused, "a..b" passes. The bound also admits the
    // empty segment after a trailing separator.
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::size_t stop = end == std::string_view::npos ? name.size() : end;
        if (name.substr(start, stop - start) == "..") {
            return "the name contains a \"..\" segment";
        }
        start = stop + 1;
    }
    return std::nullopt;
}

std::string quoted_name(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        // The cast keeps UTF-8 bytes from looking negative and being escaped.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace docweave
