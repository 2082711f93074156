/*
 * Reads and edits one paragraph element in place. Getters look properties up under w:pPr without
 * creating anything; setters mark the part changed, then create w:pPr and the property element if
 * they are missing. Methods that take text check it before they touch the tree, so a rejected text
 * leaves the paragraph as it was.
 */
#include "Docweave/wordml/paragraph.h"

#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/measure.h"
#include "Docweave/wordml/schema_order.h"
#include "Docweave/wordml/xml_names.h"
#include "Docweave/wordml/xml_text.h"

namespace docweave::wordml {

std::vector<Run> Paragraph::runs() const {
    return child_handles<Run>(part_, node_, "r");
}

std::vector<Run> Paragraph::visible_runs() const {
    std::vector<Run> out;
    // The qualifier is needed: inside the class, the plain name finds this member and not the
    // namespace's function.
    for (auto node : wordml::visible_runs(names(), node_)) {
        out.emplace_back(part_, node);
    }
    return out;
}

std::string Paragraph::text() const {
    return plain_text(names(), node_);
}

InlineContent Paragraph::content(TextReading reading, std::string_view page_marker) const {
    return InlineContent::of_paragraph(names(), node_, reading, page_marker);
}

// The content is taken by non-const reference because writing moves offsets out of markers and
// points anchors at their new nodes. An exception from a formatting hook arrives here only after
// the whole content is written.
void Paragraph::write(InlineContent& content, const InlineWrite& how) {
    content.write_paragraph(part_, node_, how);
}

void Paragraph::set_text(std::string_view text) {
    // Checked here as well as in add_run, since by then clear() has already dropped the old
    // content. Empty text still leaves one empty run.
    check_xml_text(text, "run text", true);
    clear();
    add_run(text);
}

void Paragraph::clear() {
    part_.parts->mark_changed(node_);
    xml::remove_children_except(names(), node_, xml::kW, "pPr");
}

Run Paragraph::add_run(std::string_view text) {
    check_xml_text(text, "run text", true);
    part_.parts->mark_changed(node_);
    Run run(part_, xml::append(names(), node_, xml::kW, "r"));
    if (!text.empty()) {
        run.set_text(text);
    }
    return run;
}

Run Paragraph::add_run_after(const Run& run, std::string_view text) {
    check_xml_text(text, "run text", true);
    part_.parts->mark_changed(node_);
    // The run's own parent is used, not node_, so a run inside a container such as a hyperlink
    // gets its new neighbour in that same container.
    auto parent = run.node().parent();
    Run added(part_, parent.insert_child_after(
                         xml::element_name(names(), parent, xml::kW, "r").c_str(), run.node()));
    if (!text.empty()) {
        added.set_text(text);
    }
    return added;
}

pugi::xml_node Paragraph::properties() {
    if (auto found = xml::child(names(), node_, xml::kW, "pPr")) {
        return found;
    }
    // WordprocessingML wants w:pPr as the first child, hence prepend. Callers mark the part
    // changed beforehand.
    return xml::prepend(names(), node_, xml::kW, "pPr");
}

std::optional<ParagraphAlignment> Paragraph::alignment() const {
    const auto jc = xml::child(names(), xml::child(names(), node_, xml::kW, "pPr"), xml::kW, "jc");
    return paragraph_alignment_from_markup(xml::attribute_value(names(), jc, xml::kW, "val"));
}

void Paragraph::set_alignment(ParagraphAlignment value) {
    part_.parts->mark_changed(node_);
    auto jc = xml::ensure_child(names(), properties(), xml::kW, "jc", order::kParagraphProperties);
    xml::set_attribute(names(), jc, xml::kW, "val", to_markup(value));
}

std::optional<Length> Paragraph::left_indent() const {
    const auto ind =
        xml::child(names(), xml::child(names(), node_, xml::kW, "pPr"), xml::kW, "ind");
    auto value = xml::attribute_value(names(), ind, xml::kW, "left");
    // "left" wins; "start" is read only when "left" is missing or empty.
    if (value.empty()) {
        value = xml::attribute_value(names(), ind, xml::kW, "start");
    }
    return parse_twips_measure(value);
}

void Paragraph::set_left_indent(Length indent) {
    part_.parts->mark_changed(node_);
    auto ind =
        xml::ensure_child(names(), properties(), xml::kW, "ind", order::kParagraphProperties);
    xml::set_attribute(names(), ind, xml::kW, "left", std::to_string(indent.to_twips()));
    // Dropping "start" leaves the element with a single value for this indent. An indent of 1 cm
    // is stored as left="567".
    xml::remove_attribute(names(), ind, xml::kW, "start");
}

std::optional<Length> Paragraph::exact_line_spacing() const {
    const auto spacing =
        xml::child(names(), xml::child(names(), node_, xml::kW, "pPr"), xml::kW, "spacing");
    // Under other line rules "line" is not an exact height; with "auto" it counts 240ths of a
    // line.
    if (xml::attribute_value(names(), spacing, xml::kW, "lineRule") != "exact") {
        return std::nullopt;
    }
    return parse_twips_measure(xml::attribute_value(names(), spacing, xml::kW, "line"));
}

void Paragraph::set_exact_line_spacing(Length spacing) {
    part_.parts->mark_changed(node_);
    auto element =
        xml::ensure_child(names(), properties(), xml::kW, "spacing", order::kParagraphProperties);
    xml::set_attribute(names(), element, xml::kW, "line", std::to_string(spacing.to_twips()));
    // Both attributes are set together because the getter ignores "line" without this rule; 12 pt
    // is stored as line="240".
    xml::set_attribute(names(), element, xml::kW, "lineRule", "exact");
}

std::string Paragraph::markup() const {
    return xml::markup_with_namespaces(node_);
}

}  // namespace docweave::wordml
