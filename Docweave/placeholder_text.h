// Text helpers of the settings executor and the listings: finding which placeholders a text
// holds, replacing every occurrence of a placeholder, cutting a text at a marker. Internal to
// the engine.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace docweave {

// Which of a list of placeholders occur in a text. Two ways to find them, with the same answer:
//   search_each  the text searched for each placeholder on its own (std::string_view::find)
//   one_pass     the text read once: each position is looked up by its first two bytes among
//                the placeholders starting with them
// Searching each wins for the queues documents usually have; the one pass wins only once the
// queue is long (bench_placeholder_scan measures both: see kOnePassFrom). Empty placeholders
// never occur. The placeholders are viewed, not copied: they must outlive the scan.
class PlaceholderScan {
  public:
    enum class Method { by_size, search_each, one_pass };
    // Queues of at least this many placeholders are scanned in one pass under Method::by_size.
    static constexpr std::size_t kOnePassFrom = 50;

    explicit PlaceholderScan(std::vector<std::string_view> placeholders,
                             Method method = Method::by_size);

    // present[i] is set to whether placeholders[i] occurs in `text` (resized to fit).
    void find_in(std::string_view text, std::vector<bool>& present) const;

  private:
    static std::uint16_t key(unsigned char first, unsigned char second) {
        return static_cast<std::uint16_t>(first << 8 | second);
    }
    void search_each(std::string_view text, std::vector<bool>& present) const;
    void one_pass(std::string_view text, std::vector<bool>& present) const;

    std::vector<std::string_view> placeholders_;
    bool one_pass_;
    // The one pass's tables, built only for it.
    std::bitset<65536> starts_;  // two-byte starts in use
    std::unordered_map<std::uint16_t, std::vector<std::size_t>> by_start_;
    std::vector<std::size_t> one_byte_;  // placeholders of one byte
};

// `text` with every occurrence of `placeholder` replaced by `value`, found left to right in
// `text` alone: the text between and behind the occurrences is kept, and an inserted value is
// never searched again, so a value holding its own placeholder cannot loop. One pass over
// `text`. Each of `offsets` (places in `text`, ascending) moves with the text around it: one
// up to an occurrence's start stays in front of the value, one inside an occurrence goes to the
// end of the value. REQUIRES: `placeholder` is not empty.
std::string replace_every(std::string_view text, std::string_view placeholder,
                          std::string_view value, std::span<std::size_t> offsets = {});

// `text` cut at every `marker`: k markers give k + 1 pieces, empty pieces included, markers
// removed. The pieces view `text`. REQUIRES: `marker` is not empty.
std::vector<std::string_view> split_at(std::string_view text, std::string_view marker);

}  // namespace docweave
