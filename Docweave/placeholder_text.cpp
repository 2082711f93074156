#include "Docweave/placeholder_text.h"

namespace docweave {

PlaceholderScan::PlaceholderScan(std::vector<std::string_view> placeholders, Method method)
    : placeholders_(std::move(placeholders)),
      one_pass_(method == Method::one_pass ||
                (method == Method::by_size && placeholders_.size() >= kOnePassFrom)) {
    if (!one_pass_) {
        return;
    }
    for (std::size_t i = 0; i < placeholders_.size(); ++i) {
        const auto placeholder = placeholders_[i];
        if (placeholder.size() == 1) {
            one_byte_.push_back(i);
        } else if (placeholder.size() > 1) {
            const auto start = key(placeholder[0], placeholder[1]);
            starts_.set(start);
            by_start_[start].push_back(i);
        }
    }
}

void PlaceholderScan::find_in(std::string_view text, std::vector<bool>& present) const {
    present.assign(placeholders_.size(), false);
    if (one_pass_) {
        one_pass(text, present);
    } else {
        search_each(text, present);
    }
}

void PlaceholderScan::search_each(std::string_view text, std::vector<bool>& present) const {
    for (std::size_t i = 0; i < placeholders_.size(); ++i) {
        present[i] = !placeholders_[i].empty() && text.find(placeholders_[i]) != text.npos;
    }
}

void PlaceholderScan::one_pass(std::string_view text, std::vector<bool>& present) const {
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const auto i : one_byte_) {
            present[i] = present[i] || text[at] == placeholders_[i][0];
        }
        if (at + 1 == text.size()) {
            break;
        }
        const auto start = key(text[at], text[at + 1]);
        if (!starts_.test(start)) {
            continue;
        }
        const auto rest = text.substr(at);
        for (const auto i : by_start_.at(start)) {
            present[i] = present[i] || rest.starts_with(placeholders_[i]);
        }
    }
}

std::string replace_every(std::string_view text, std::string_view placeholder,
                          std::string_view value, std::span<std::size_t> offsets) {
    std::string out;
    out.reserve(text.size() + value.size());
    std::size_t from = 0;
    std::size_t next = 0;  // the first offset not moved yet
    // Offsets up to `end` in the text copied from `from` on keep their distance to it.
    const auto keep_up_to = [&](std::size_t end) {
        for (; next < offsets.size() && offsets[next] <= end; ++next) {
            offsets[next] = out.size() + (offsets[next] - from);
        }
    };
    for (auto at = text.find(placeholder); at != std::string_view::npos;
         at = text.find(placeholder, from)) {
        keep_up_to(at);
        out.append(text, from, at - from);
        out.append(value);
        from = at + placeholder.size();
        for (; next < offsets.size() && offsets[next] < from; ++next) {
            offsets[next] = out.size();
        }
    }
    keep_up_to(text.size());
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
