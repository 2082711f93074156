#include "Docweave/text_split.h"

namespace docweave {

std::string replace_every(std::string_view text, std::string_view placeholder,
                          std::string_view value) {
    std::string out;
    out.reserve(text.size() + value.size());
    std::size_t from = 0;
    for (auto at = text.find(placeholder); at != std::string_view::npos;
         at = text.find(placeholder, from)) {
        out.append(text, from, at - from);
        out.append(value);
        from = at + placeholder.size();
    }
    out.append(text, from);
    return out;
}

std::vector<std::string_view> split_at(std::string_view text, std::string_view marker) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (auto at = text.find(marker); at != std::string_view::npos; at = text.find(marker, from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + marker.size();
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

}  // namespace docweave
