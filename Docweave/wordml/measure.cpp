/*
 * Turns attribute text into whole numbers or lengths. A measure is tried first as a plain count of
 * twips, then as a number followed by a two-letter unit; text that fits neither gives nullopt, not
 * a partial value.
 */
#include "Docweave/wordml/measure.h"

#include <charconv>

namespace docweave::wordml {

std::optional<long long> parse_whole(std::string_view text) {
    // std::from_chars takes a minus sign but no plus, so a leading plus is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check turns down trailing characters, as in "12pt"; a number too large for long long
    // sets error.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Length> parse_twips_measure(std::string_view text) {
    if (auto twips = parse_whole(text)) {
        return Length::twips(*twips);
    }
    if (text.size() < 3) {
        return std::nullopt;
    }
    const auto unit = text.substr(text.size() - 2);
    const auto number = text.substr(0, text.size() - 2);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{} || end != number.data() + number.size()) {
        return std::nullopt;
    }
    if (unit == "cm") {
        return Length::cm(value);
    }
    if (unit == "mm") {
        return Length::cm(value / 10);
    }
    if (unit == "in") {
        return Length::inches(value);
    }
    if (unit == "pt") {
        return Length::pt(value);
    }
    if (unit == "pc" || unit == "pi") {
        // A pica is 12 points, so "1pc" gives 152400 EMU.
        return Length::pt(value * 12);
    }
    return std::nullopt;
}

}  // namespace docweave::wordml
