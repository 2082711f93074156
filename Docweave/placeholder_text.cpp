#include "Docweave/placeholder_text.h"

#include <algorithm>
#include <optional>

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

std::size_t find_placeholder(std::string_view text, std::string_view placeholder,
                             std::string_view whole, std::size_t from) {
    auto at = text.find(placeholder, from);
    if (whole.empty() || at == std::string_view::npos ||
        text.find(whole) == std::string_view::npos) {
        return at;
    }
    // The wholes, left to right, none overlapping: an occurrence [at, end) may not hold one's
    // start without its end, nor its end without its start.
    std::vector<std::size_t> wholes;
    for (auto w = text.find(whole); w != std::string_view::npos;
         w = text.find(whole, w + whole.size())) {
        wholes.push_back(w);
    }
    for (; at != std::string_view::npos; at = text.find(placeholder, at + 1)) {
        const auto end = at + placeholder.size();
        const bool cuts = std::any_of(wholes.begin(), wholes.end(), [&](std::size_t w) {
            const auto w_end = w + whole.size();
            const bool overlaps = w < end && at < w_end;
            const bool holds = at <= w && w_end <= end;
            return overlaps && !holds;
        });
        if (!cuts) {
            return at;
        }
    }
    return std::string_view::npos;
}

std::string replace_every(std::string_view text, std::string_view placeholder,
                          std::string_view value, std::span<std::size_t> offsets,
                          std::string_view whole, std::vector<std::size_t>* replaced) {
    std::string out;
    out.reserve(text.size() + value.size());
    if (replaced) {
        replaced->clear();
    }
    std::size_t from = 0;
    std::size_t next = 0;  // the first offset not moved yet
    // Offsets up to `end` in the text copied from `from` on keep their distance to it.
    const auto keep_up_to = [&](std::size_t end) {
        for (; next < offsets.size() && offsets[next] <= end; ++next) {
            offsets[next] = out.size() + (offsets[next] - from);
        }
    };
    for (auto at = find_placeholder(text, placeholder, whole); at != std::string_view::npos;
         at = find_placeholder(text, placeholder, whole, from)) {
        if (replaced) {
            replaced->push_back(at);
        }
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

namespace {

using Role = wordml::InlineContent::AnchorRole;

// A field of the content: the anchors of its start, of the start of its result, and of its end.
struct FieldAnchors {
    std::size_t begin;
    std::size_t result;
    std::size_t end;
};

// The fields whose start and end are both in the content (a field running on into other
// paragraphs is not one of them), and the content controls, paired as they nest.
struct Spans {
    std::vector<FieldAnchors> fields;
    std::vector<std::pair<std::size_t, std::size_t>> controls;  // opening, closing
};

Spans spans_of(const wordml::InlineContent& content) {
    Spans spans;
    std::vector<FieldAnchors> open_fields;
    std::vector<std::size_t> open_simple, open_controls;
    for (std::size_t i = 0; i < content.offsets.size(); ++i) {
        switch (content.role(i)) {
            case Role::field_begin:
                open_fields.push_back({i, i, i});
                break;
            case Role::field_separate:
                if (!open_fields.empty()) {
                    open_fields.back().result = i;
                }
                break;
            case Role::field_end:
                if (!open_fields.empty()) {
                    auto field = open_fields.back();
                    open_fields.pop_back();
                    if (field.result == field.begin) {
                        field.result = i;  // no result: all of it is code
                    }
                    field.end = i;
                    spans.fields.push_back(field);
                }
                break;
            case Role::simple_field_open:
                open_simple.push_back(i);
                break;
            case Role::simple_field_close:
                if (!open_simple.empty()) {
                    spans.fields.push_back({open_simple.back(), open_simple.back(), i});
                    open_simple.pop_back();
                }
                break;
            case Role::control_open:
                open_controls.push_back(i);
                break;
            case Role::control_close:
                if (!open_controls.empty()) {
                    spans.controls.emplace_back(open_controls.back(), i);
                    open_controls.pop_back();
                }
                break;
            default:
                break;
        }
    }
    return spans;
}

}  // namespace

bool replace_in(wordml::InlineContent& content, std::string_view placeholder,
                std::string_view value, std::string_view whole) {
    const std::vector<std::size_t> before = content.offsets;  // places in the old text
    std::vector<std::size_t> replaced;
    content.text =
        replace_every(content.text, placeholder, value, content.offsets, whole, &replaced);
    if (replaced.empty() || before.empty()) {
        return !replaced.empty();
    }
    // Where the value of the k-th occurrence starts in the new text.
    const auto value_start = [&](std::size_t k) {
        return replaced[k] + k * value.size() - k * placeholder.size();
    };
    // The occurrence holding old place `at` strictly inside, if any.
    const auto inside = [&](std::size_t at) -> std::optional<std::size_t> {
        auto k = std::upper_bound(replaced.begin(), replaced.end(), at) - replaced.begin();
        if (k == 0) {
            return std::nullopt;
        }
        --k;
        if (replaced[k] < at && at < replaced[k] + placeholder.size()) {
            return static_cast<std::size_t>(k);
        }
        return std::nullopt;
    };
    bool moved_back = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (content.role(i) == Role::range_start) {
            if (const auto k = inside(before[i])) {
                content.offsets[i] = value_start(*k);
                moved_back = true;
            }
        }
    }
    const auto spans = spans_of(content);
    for (const auto& field : spans.fields) {
        for (std::size_t k = 0; k < replaced.size(); ++k) {
            const auto at = replaced[k];
            const auto end = at + placeholder.size();
            // The value stands between the field's start and its end.
            if (before[field.begin] > at || before[field.end] <= at) {
                continue;
            }
            if (before[field.result] == at && before[field.end] == end) {
                break;  // exactly the field's shown text
            }
            content.offsets[field.end] = value_start(k);
            if (before[field.result] > at) {
                content.offsets[field.result] = value_start(k);
            }
            moved_back = true;
            break;
        }
    }
    for (const auto& [opening, closing] : spans.controls) {
        for (const auto at : replaced) {
            if (at < before[closing] && before[opening] < at + placeholder.size()) {
                content.control_filled(opening);
                break;
            }
        }
    }
    if (moved_back) {
        content.settle_order();
    }
    return true;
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
