// Text helpers of the settings executor and the listings: replacing every occurrence of a
// placeholder, cutting a text at a marker. Internal to the engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace docweave {

// `text` with every occurrence of `placeholder` replaced by `value`, found left to right in
// `text` alone: the text between and behind the occurrences is kept, and an inserted value is
// never searched again, so a value holding its own placeholder cannot loop. One pass over
// `text`. REQUIRES: `placeholder` is not empty.
std::string replace_every(std::string_view text, std::string_view placeholder,
                          std::string_view value);

// `text` cut at every `marker`: k markers give k + 1 pieces, empty pieces included, markers
// removed. The pieces view `text`. REQUIRES: `marker` is not empty.
std::vector<std::string_view> split_at(std::string_view text, std::string_view marker);

}  // namespace docweave
