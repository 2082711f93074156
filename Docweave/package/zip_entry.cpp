#include "Docweave/package/zip_entry.h"

namespace docweave {

std::optional<std::string> unsafe_name_reason(std::string_view name) {
    if (name.empty()) {
        return "the name is empty";
    }
    if (name.find('\0') != std::string_view::npos) {
        return "the name contains a NUL byte";
    }
    if (name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':')) {
        return "the name is an absolute path";
    }
    std::size_t start = 0;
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

}  // namespace docweave
