// Text helpers of the settings executor and the listings: finding which placeholders a text
// holds, replacing every occurrence of a placeholder, cutting a text at a marker. Internal to
// the engine.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Docweave/wordml/inline_content.h"

namespace docweave {

// Which of a list of placeholders occur in a text. Two ways to find them, with the same answer:
//   search_each  the text searched for each placeholder on its own (std::string_view::find)
//   one_pass     the text read once, in windows as long as the shortest placeholder (of two
//                bytes or more), Wu and Manber's way: the two bytes at a window's end tell
//                how far it may move on without passing an occurrence (mostly its whole
//                length); where they tell it may not, the text there is looked up, once for
//                each length the placeholders have, among the placeholders of that length.
//                Placeholders of one byte are found byte by byte.
// The two are even for a handful of placeholders; from there on the one pass is the faster, by
// far for long queues (bench_placeholder_scan measures both: see kOnePassFrom). Empty placeholders
// never occur. The placeholders are viewed, not copied: they must outlive the scan.
class PlaceholderScan {
  public:
    enum class Method { by_size, search_each, one_pass };
    // Queues of at least this many placeholders are scanned in one pass under Method::by_size.
    static constexpr std::size_t kOnePassFrom = 5;

    explicit PlaceholderScan(std::vector<std::string_view> placeholders,
                             Method method = Method::by_size);

    // `found` is set to the indexes (into the placeholders given) of those that occur in
    // `text`, ascending, each once.
    void find_in(std::string_view text, std::vector<std::size_t>& found) const;

  private:
    static std::uint16_t key(char first, char second) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(first) << 8 |
                                          static_cast<unsigned char>(second));
    }
    void search_each(std::string_view text, std::vector<std::size_t>& found) const;
    void one_pass(std::string_view text, std::vector<std::size_t>& found) const;

    std::vector<std::string_view> placeholders_;
    bool one_pass_;
    // The one pass's tables, built only for it.
    std::size_t window_ = 0;           // the shortest placeholder of two bytes or more
    std::vector<std::uint8_t> shift_;  // by the two bytes at a window's end
    struct SameLength {
        std::size_t length;
        std::unordered_map<std::string_view, std::vector<std::size_t>> indexes;
    };
    std::vector<SameLength> by_length_;  // placeholders of two bytes and more, shortest first
    std::bitset<256> one_byte_starts_;   // the bytes that are placeholders of one byte
    std::vector<std::size_t> one_byte_;  // placeholders of one byte
};

// A scan for the keys of a queue (InsertionOrderedMap), in the queue's order; the queue must
// outlive it.
template <class Queue>
PlaceholderScan scan_of(const Queue& queue) {
    std::vector<std::string_view> placeholders;
    for (const auto& [placeholder, setting] : queue) {
        placeholders.push_back(placeholder);
    }
    return PlaceholderScan(std::move(placeholders));
}

// The first occurrence of `placeholder` in `text` at or after `from` that cuts into no
// occurrence of `whole` (found left to right, none overlapping): an occurrence may hold whole
// ones, or stand clear of them, never take part of one. npos when there is none. With `whole`
// empty, text.find. The page-break marker is such a whole: it carries a break through the text,
// and a placeholder ("page", "$", "age$") never matches part of it.
// REQUIRES: `placeholder` is not empty.
std::size_t find_placeholder(std::string_view text, std::string_view placeholder,
                             std::string_view whole = "", std::size_t from = 0);

// `text` with every occurrence of `placeholder` (find_placeholder, so none cutting into
// `whole`) replaced by `value`, found left to right in `text` alone: the text between and behind
// the occurrences is kept, and an inserted value is never searched again, so a value holding its
// own placeholder cannot loop. One pass over `text`. Each of `offsets` (places in `text`,
// ascending) moves with the text around it: one up to an occurrence's start stays in front of
// the value, one inside an occurrence goes to the end of the value. When `replaced` is given, it
// is set to the occurrences' places in `text`. REQUIRES: `placeholder` is not empty.
std::string replace_every(std::string_view text, std::string_view placeholder,
                          std::string_view value, std::span<std::size_t> offsets = {},
                          std::string_view whole = "",
                          std::vector<std::size_t>* replaced = nullptr);

// replace_every on a paragraph's or cell's content (wordml/inline_content.h), with what a reader
// expects of what stood around the placeholder (each rule over the one of replace_every):
// - a range start (bookmark, comment range ...) inside an occurrence goes to the value's start,
//   so the range still covers the value;
// - a value never lands in a field's code, nor in a field's result that the occurrence does not
//   match exactly: a field (w:fldChar begin ... end, or w:fldSimple) that would hold the value
//   ends in front of it instead, keeping what is left of its result (an occurrence that is
//   exactly a field's whole result still takes its place there, as the field's shown text);
// - a content control whose content an occurrence touches holds a value from then on
//   (InlineContent::control_filled).
// Returns whether anything was replaced. REQUIRES: `placeholder` is not empty.
bool replace_in(wordml::InlineContent& content, std::string_view placeholder,
                std::string_view value, std::string_view whole = "");

// `text` cut at every `marker`: k markers give k + 1 pieces, empty pieces included, markers
// removed. The pieces view `text`. REQUIRES: `marker` is not empty.
std::vector<std::string_view> split_at(std::string_view text, std::string_view marker);

}  // namespace docweave
