/*
 * Turns a record's value into a file name, and builds the numbered default names and the collision
 * keys. safe_file_name refuses a bad value before it rewrites anything, then replaces characters,
 * cuts, trims and checks device names in that order, since each step can produce what the next one
 * looks for.
 */
#include "Docweave/merge_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "Docweave/package/error.h"
#include "common/utf8_check.h"

namespace docweave {

namespace {

constexpr std::string_view kRefusedCharacters = "/\\:*?\"<>|";
constexpr std::array<std::string_view, 4> kDeviceNames = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> kNumberedDeviceNames = {"COM", "LPT"};

// Has to see the raw value: once separators have become "_", a ".." step can no longer be told
// from text.
bool leaves_the_folder(std::string_view value) {
    if (value.starts_with('/') || value.starts_with('\\')) {
        return true;
    }
    if (value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) &&
        value[1] == ':') {
        return true;
    }
    std::size_t start = 0;
    for (;;) {
        const auto end = value.find_first_of("/\\", start);
        // For the last step `end` is npos, so the count is huge and substr stops at the end of the
        // value. "a/../x" gives "a", then "..", and is refused; "a..b" is one step and passes.
        if (value.substr(start, end - start) == "..") {
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        start = end + 1;
    }
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

bool is_device_name(std::string_view name) {
    // Only the part before the first dot counts: "con.txt" gives "CON". Without a dot the whole
    // name is the stem.
    const auto stem = upper_ascii(name.substr(0, name.find('.')));
    if (std::ranges::find(kDeviceNames, stem) != kDeviceNames.end()) {
        return true;
    }
    // "COM1" matches; "COM0" and "COM10" do not.
    return stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9' &&
           std::ranges::find(kNumberedDeviceNames, std::string_view(stem).substr(0, 3)) !=
               kNumberedDeviceNames.end();
}

// Whether the byte starts a character (is no UTF-8 continuation byte).
bool starts_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

std::string safe_file_name(std::string_view value) {
    if (!kestrune::is_valid_utf8(value)) {
        throw DocweaveError("the name is not UTF-8 text");
    }
    if (leaves_the_folder(value)) {
        throw DocweaveError("the name \"" + std::string(value) +
                            "\" would leave the output folder");
    }
    std::string name;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool refused =
            byte < 0x20 || byte == 0x7F || kRefusedCharacters.find(c) != std::string_view::npos;
        name += refused ? '_' : c;
    }
    if (name.size() > kMaxMergeNameBytes) {
        std::size_t cut = kMaxMergeNameBytes;
        // Steps back to a character's start. With a three-byte character at bytes 199 to 201, byte
        // 200 is a continuation byte, so the cut moves to 199 and the character goes whole.
        while (!starts_character(name[cut])) {
            --cut;
        }
        name.resize(cut);
    }
    // Trimmed after the cut, which can leave a space or dot at the new end.
    const auto first = name.find_first_not_of(" .");
    if (first == std::string::npos) {
        throw DocweaveError("the name \"" + std::string(value) +
                            "\" gives no file name (nothing but spaces and dots)");
    }
    name = name.substr(first, name.find_last_not_of(" .") - first + 1);
    if (is_device_name(name)) {
        name.insert(0, "_");
    }
    return name;
}

std::string numbered_name(std::size_t number, std::size_t width) {
    auto digits = std::to_string(number);
    // A number with more digits than `width` is kept whole: 12345 at width 4 stays "12345".
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

std::string name_collision_key(std::string_view name) {
    return upper_ascii(name);
}

}  // namespace docweave
