#include "Docweave/placeholder_text.h"

#include <algorithm>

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
            one_byte_starts_.set(static_cast<unsigned char>(placeholder[0]));
        } else if (placeholder.size() > 1) {
            auto same = std::find_if(by_length_.begin(), by_length_.end(),
                                     [&](const auto& s) { return s.length >= placeholder.size(); });
            if (same == by_length_.end() || same->length != placeholder.size()) {
                same = by_length_.insert(same, {placeholder.size(), {}});
            }
            same->indexes[placeholder].push_back(i);
        }
    }
    if (by_length_.empty()) {
        return;
    }
    // A window may move on as far as its last two bytes stand from the end of the window in
    // any placeholder's first window_ bytes (the nearest such place counts), and by window_ - 1
    // when they stand nowhere there.
    window_ = by_length_.front().length;
    const auto longest = static_cast<std::uint8_t>(std::min<std::size_t>(window_ - 1, 255));
    shift_.assign(std::size_t{1} << 16, longest);
    for (const auto& same : by_length_) {
        for (const auto& [placeholder, indexes] : same.indexes) {
            for (std::size_t at = 0; at + 1 < window_; ++at) {
                auto& shift = shift_[key(placeholder[at], placeholder[at + 1])];
                shift = std::min(
                    shift, static_cast<std::uint8_t>(std::min<std::size_t>(window_ - 2 - at, 255)));
            }
        }
    }
}

void PlaceholderScan::find_in(std::string_view text, std::vector<std::size_t>& found) const {
    found.clear();
    if (one_pass_) {
        one_pass(text, found);
    } else {
        search_each(text, found);
    }
}

void PlaceholderScan::search_each(std::string_view text, std::vector<std::size_t>& found) const {
    for (std::size_t i = 0; i < placeholders_.size(); ++i) {
        if (!placeholders_[i].empty() && text.find(placeholders_[i]) != text.npos) {
            found.push_back(i);
        }
    }
}

void PlaceholderScan::one_pass(std::string_view text, std::vector<std::size_t>& found) const {
    if (!one_byte_.empty()) {
        for (const char c : text) {
            if (one_byte_starts_.test(static_cast<unsigned char>(c))) {
                for (const auto i : one_byte_) {
                    if (placeholders_[i][0] == c) {
                        found.push_back(i);
                    }
                }
            }
        }
    }
    for (std::size_t at = 0; window_ != 0 && at + window_ <= text.size();) {
        const auto end = at + window_;
        if (const auto shift = shift_[key(text[end - 2], text[end - 1])]; shift != 0) {
            at += shift;
            continue;
        }
        const auto rest = text.substr(at);
        for (const auto& same : by_length_) {
            if (same.length > rest.size()) {
                break;
            }
            const auto hit = same.indexes.find(rest.substr(0, same.length));
            if (hit != same.indexes.end()) {
                found.insert(found.end(), hit->second.begin(), hit->second.end());
            }
        }
        ++at;
    }
    // In the order of the text, and as often as they occur: in the queue's order, once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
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
