// Value types for formatting: paragraph alignment, a cell's vertical alignment, break kinds,
// row-height rules and an RGB colour. Each maps to the attribute value the markup stores.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace docweave::wordml {

// A paragraph's alignment (w:jc). `justify` is stored as "both"; reading also accepts
// "start"/"end", which newer producers write for left/right.
enum class ParagraphAlignment { left, center, right, justify, distribute };

std::string_view to_markup(ParagraphAlignment value);
// nullopt for values outside the set above (e.g. "thaiDistribute").
std::optional<ParagraphAlignment> paragraph_alignment_from_markup(std::string_view value);

// A table cell's vertical alignment (w:vAlign).
enum class VerticalAlignment { top, center, bottom };

std::string_view to_markup(VerticalAlignment value);
std::optional<VerticalAlignment> vertical_alignment_from_markup(std::string_view value);

// Kinds of w:br: a line break (no w:type), a page break, a column break.
enum class BreakType { line, page, column };

// How a row height is meant (w:trHeight/@w:hRule).
enum class HeightRule { at_least, exact };

// A colour of 8-bit red, green and blue components, stored as six hexadecimal digits, red first
// ("FF0000" is red).
struct RgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // Checks each component: throws DocweaveError naming the component when it is outside
    // 0..255, so a bad setting fails loudly instead of wrapping around.
    static RgbColor from_components(long long red, long long green, long long blue);
    // "RRGGBB", upper-case hex digits.
    std::string hex() const;
    // Reads "RRGGBB" (either case); nullopt for anything else, "auto" included.
    static std::optional<RgbColor> from_hex(std::string_view text);

    bool operator==(const RgbColor&) const = default;
};

}  // namespace docweave::wordml
