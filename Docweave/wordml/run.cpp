/*
 * Reads and edits one w:r element in place, keeping no copy of its state: getters look the markup
 * up on each call and setters write straight into it. The setters that can refuse a value check it
 * first, then record the change with the document's parts, then touch the tree, so a refused value
 * leaves the run as it was. Formatting goes through w:rPr, created on the first write, with new
 * children placed by the schema's order. Text is split at tabs and line ends into separate
 * elements.
 */
#include "Docweave/wordml/run.h"

#include "Docweave/package/error.h"
#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/inline_content.h"
#include "Docweave/wordml/measure.h"
#include "Docweave/wordml/run_text.h"
#include "Docweave/wordml/schema_order.h"
#include "Docweave/wordml/xml_names.h"
#include "Docweave/wordml/xml_text.h"

namespace docweave::wordml {

namespace {

// Word's largest font size, 1638 points, in half-points.
constexpr long long kMaxHalfPoints = 3276;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string Run::text() const {
    return plain_run_text(names(), node_);
}

void Run::set_text(std::string_view text) {
    // add_text checks the text again, but by then the old content is gone; only this earlier check
    // lets a bad text throw with the run still whole.
    check_xml_text(text, "run text", true);
    part_.parts->mark_changed(node_);
    // Keeping w:rPr lets the new text take over the old formatting.
    xml::remove_children_except(names(), node_, xml::kW, "rPr");
    add_text(text);
}

void Run::add_text(std::string_view text) {
    check_xml_text(text, "run text", true);
    part_.parts->mark_changed(node_);
    append_run_text(names(), node_, text);
}

// Cuts the text at each separator and writes the piece before it, then the separator's element.
// "a\tb\r\nc" becomes w:t "a", w:tab, w:t "b", w:br, w:t "c".
void append_run_text(xml::Namespaces& names, pugi::xml_node run, std::string_view text) {
    const auto add_t = [&](std::string_view piece) {
        // Neighbouring separators, or one at either end of the text, leave an empty piece, which
        // gets no w:t: "\t\t" gives just two w:tab elements.
        if (piece.empty()) {
            return;
        }
        auto t = xml::append(names, run, xml::kW, "t");
        // Without xml:space="preserve" Word drops blanks at the ends of a w:t. Blanks inside the
        // piece need no mark.
        if (is_blank(piece.front()) || is_blank(piece.back())) {
            xml::set_attribute(names, t, xml::kXml, "space", "preserve");
        }
        t.append_child(pugi::node_pcdata).set_value(piece.data(), piece.size());
    };
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\t' && c != '\n' && c != '\r' && c != '\v') {
            continue;
        }
        add_t(text.substr(from, i - from));
        if (c == '\t') {
            xml::append(names, run, xml::kW, "tab");
        } else {
            xml::append(names, run, xml::kW, "br");
            // Steps over the "\n" of a "\r\n" pair so that it gives one break. In "a\r\nb" the
            // "\r" is at 1, i moves to 2 and the next piece starts at 3.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        }
        from = i + 1;
    }
    // After a closing separator, from equals text.size(), for which substr gives an empty piece
    // instead of throwing.
    add_t(text.substr(from));
}

void Run::add_break(BreakType type) {
    part_.parts->mark_changed(node_);
    auto br = xml::append(names(), node_, xml::kW, "br");
    // A line break is written without w:type, which the format reads as a text-wrapping break.
    if (type == BreakType::page) {
        xml::set_attribute(names(), br, xml::kW, "type", "page");
    } else if (type == BreakType::column) {
        xml::set_attribute(names(), br, xml::kW, "type", "column");
    }
}

pugi::xml_node Run::properties() {
    if (auto found = xml::child(names(), node_, xml::kW, "rPr")) {
        return found;
    }
    // The schema wants w:rPr ahead of the run's content, so it goes in front even when text is
    // already there.
    return xml::prepend(names(), node_, xml::kW, "rPr");
}

pugi::xml_node Run::fonts() {
    return xml::ensure_child(names(), properties(), xml::kW, "rFonts", order::kRunProperties);
}

namespace {
// Looks up without creating anything, unlike properties(), so the const getters can use it.
pugi::xml_node run_property(const xml::Namespaces& names, pugi::xml_node run,
                            std::string_view local) {
    return xml::child(names, xml::child(names, run, xml::kW, "rPr"), xml::kW, local);
}
// Keeps an absent attribute apart from an empty one: the first gives nullopt, the second an empty
// string.
std::optional<std::string> optional_value(pugi::xml_attribute attribute) {
    if (!attribute) {
        return std::nullopt;
    }
    return attribute.value();
}
}  // namespace

bool is_hidden_run(const xml::Namespaces& names, pugi::xml_node run) {
    const auto vanish = run_property(names, run, "vanish");
    if (!vanish) {
        return false;
    }
    const auto value = xml::attribute_value(names, vanish, xml::kW, "val");
    // Only these three spellings switch the property off; "1", "true" or any other value counts as
    // hidden.
    return value != "false" && value != "0" && value != "off";
}

bool Run::hidden() const {
    return is_hidden_run(names(), node_);
}

void Run::set_hidden() {
    part_.parts->mark_changed(node_);
    auto vanish =
        xml::ensure_child(names(), properties(), xml::kW, "vanish", order::kRunProperties);
    // A w:vanish that was already there may hold w:val="0", which would keep the run visible.
    xml::remove_attribute(names(), vanish, xml::kW, "val");
}

std::optional<std::string> Run::latin_font() const {
    return optional_value(
        xml::attribute(names(), run_property(names(), node_, "rFonts"), xml::kW, "ascii"));
}

// A theme font attribute wins over the explicit name in Word, so setting a name drops it.
void Run::set_latin_font(std::string_view name) {
    check_xml_text(name, "font name");
    part_.parts->mark_changed(node_);
    auto element = fonts();
    xml::set_attribute(names(), element, xml::kW, "ascii", name);
    xml::set_attribute(names(), element, xml::kW, "hAnsi", name);
    xml::remove_attribute(names(), element, xml::kW, "asciiTheme");
    xml::remove_attribute(names(), element, xml::kW, "hAnsiTheme");
}

std::optional<std::string> Run::east_asian_font() const {
    return optional_value(
        xml::attribute(names(), run_property(names(), node_, "rFonts"), xml::kW, "eastAsia"));
}

void Run::set_east_asian_font(std::string_view name) {
    check_xml_text(name, "font name");
    part_.parts->mark_changed(node_);
    // The Latin names sit on the same w:rFonts element and are left as they are.
    auto element = fonts();
    xml::set_attribute(names(), element, xml::kW, "eastAsia", name);
    xml::remove_attribute(names(), element, xml::kW, "eastAsiaTheme");
}

std::optional<Length> Run::size() const {
    const auto half_points = parse_whole(
        xml::attribute_value(names(), run_property(names(), node_, "sz"), xml::kW, "val"));
    if (!half_points) {
        return std::nullopt;
    }
    // Dividing as a double keeps the half point: a w:val of 21 gives 10.5 pt.
    return Length::pt(static_cast<double>(*half_points) / 2);
}

void Run::set_size(Length size) {
    const auto half_points = size.to_half_points();
    // The limits apply to the rounded count of half-points: 1638 pt gives 3276 and passes, 1638.5
    // pt gives 3277 and throws.
    if (half_points < 1 || half_points > kMaxHalfPoints) {
        throw DocweaveError("font size " + std::to_string(size.pt()) +
                            " pt is outside 0.5 to 1638 points");
    }
    part_.parts->mark_changed(node_);
    auto sz = xml::ensure_child(names(), properties(), xml::kW, "sz", order::kRunProperties);
    xml::set_attribute(names(), sz, xml::kW, "val", std::to_string(half_points));
}

std::optional<RgbColor> Run::color() const {
    return RgbColor::from_hex(
        xml::attribute_value(names(), run_property(names(), node_, "color"), xml::kW, "val"));
}

void Run::set_color(RgbColor color) {
    part_.parts->mark_changed(node_);
    auto element =
        xml::ensure_child(names(), properties(), xml::kW, "color", order::kRunProperties);
    xml::set_attribute(names(), element, xml::kW, "val", color.hex());
    // Word prefers a theme colour to w:val, so one left behind would hide the new colour.
    for (auto theme : {"themeColor", "themeTint", "themeShade"}) {
        xml::remove_attribute(names(), element, xml::kW, theme);
    }
}

}  // namespace docweave::wordml
