/*
 * Converts alignments and colours to and from the strings the markup stores. Writing cannot fail:
 * each to_markup gives a view of a string literal, which stays valid for the whole run. Reading
 * reports unknown input as nullopt and leaves the choice of a default to the caller, while
 * from_components throws on a number out of range.
 */
#include "Docweave/wordml/formatting.h"

#include <array>
#include <cstdio>

#include "Docweave/package/error.h"

namespace docweave::wordml {

std::string_view to_markup(ParagraphAlignment value) {
    switch (value) {
        case ParagraphAlignment::left:
            return "left";
        case ParagraphAlignment::center:
            return "center";
        case ParagraphAlignment::right:
            return "right";
        case ParagraphAlignment::justify:
            return "both";
        case ParagraphAlignment::distribute:
            return "distribute";
    }
    // Reached only if the value matches no enumerator, as after a cast from an integer.
    return "left";
}

std::optional<ParagraphAlignment> paragraph_alignment_from_markup(std::string_view value) {
    // Both spellings give one enumerator, so "start" read and written back becomes "left".
    if (value == "left" || value == "start") {
        return ParagraphAlignment::left;
    }
    if (value == "center") {
        return ParagraphAlignment::center;
    }
    if (value == "right" || value == "end") {
        return ParagraphAlignment::right;
    }
    if (value == "both") {
        return ParagraphAlignment::justify;
    }
    if (value == "distribute") {
        return ParagraphAlignment::distribute;
    }
    // Matching is exact and case-sensitive: "Center" and an empty string end here.
    return std::nullopt;
}

std::string_view to_markup(VerticalAlignment value) {
    switch (value) {
        case VerticalAlignment::top:
            return "top";
        case VerticalAlignment::center:
            return "center";
        case VerticalAlignment::bottom:
            return "bottom";
    }
    return "top";
}

std::optional<VerticalAlignment> vertical_alignment_from_markup(std::string_view value) {
    if (value == "top") {
        return VerticalAlignment::top;
    }
    if (value == "center") {
        return VerticalAlignment::center;
    }
    if (value == "bottom") {
        return VerticalAlignment::bottom;
    }
    return std::nullopt;
}

RgbColor RgbColor::from_components(long long red, long long green, long long blue) {
    const std::array<std::pair<const char*, long long>, 3> components = {
        {{"red", red}, {"green", green}, {"blue", blue}}};
    // Checked in order, so (300, -1, 0) reports red with 300 and never reaches green.
    for (const auto& [name, value] : components) {
        if (value < 0 || value > 255) {
            throw DocweaveError(std::string("font colour: the ") + name + " component " +
                                std::to_string(value) + " is outside 0 to 255");
        }
    }
    return RgbColor{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                    static_cast<std::uint8_t>(blue)};
}

std::string RgbColor::hex() const {
    // Six digits and the terminating null need 7 bytes; a component of at most 255 never takes
    // more than two digits.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", red, green, blue);
    return buffer;
}

std::optional<RgbColor> RgbColor::from_hex(std::string_view text) {
    // The loop indexes six characters, so the length must be settled first; "#FF0000" has seven
    // and is refused.
    if (text.size() != 6) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // Digits i and i + 1 of a pair share a byte, high digit first: "1F" gives 1, then 1 * 16 +
        // 15 = 31.
        bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] * 16 + digit);
    }
    return RgbColor{bytes[0], bytes[1], bytes[2]};
}

}  // namespace docweave::wordml
