/*
 * Text-only helpers that derive a part's folder and relationships part from its name, and turn a
 * relationship target into a part name by joining it to the source folder and resolving its
 * segments.
 */
#include "Docweave/package/part_names.h"

#include <algorithm>
#include <vector>

namespace docweave {

std::string folder_of(std::string_view part) {
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

std::string relationships_part_name(std::string_view part) {
    const auto slash = part.rfind('/');
    const auto file = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return folder_of(part) + "_rels/" + std::string(file) + ".rels";
}

std::string resolve_target(std::string_view source_folder, std::string_view target) {
    const std::string joined = target.starts_with('/')
                                   ? std::string(target.substr(1))
                                   : std::string(source_folder) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The last segment has no slash after it, so end falls back to the length and the next start
    // passes it. From "word/", "../x.xml" joins to "word/../x.xml": "word" is pushed, ".." pops
    // it, and "x.xml" remains.
    while (start <= joined.size()) {
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty()) {
                return {};
            }
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& segment : segments) {
        out += (out.empty() ? "" : "/") + segment;
    }
    return out;
}

}  // namespace docweave
