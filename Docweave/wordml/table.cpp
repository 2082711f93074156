#include "Docweave/wordml/table.h"

#include <algorithm>

#include "Docweave/package/error.h"
#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/measure.h"
#include "Docweave/wordml/schema_order.h"
#include "Docweave/wordml/xml_names.h"
#include "Docweave/wordml/xml_text.h"

namespace docweave::wordml {

namespace {

int span_of(pugi::xml_node tc) {
    const auto span = parse_whole(xml::attribute_value(
        xml::child(xml::child(tc, xml::kW, "tcPr"), xml::kW, "gridSpan"), xml::kW, "val"));
    return span && *span > 1 ? static_cast<int>(*span) : 1;
}

long long grid_before(pugi::xml_node tr) {
    const auto before = parse_whole(xml::attribute_value(
        xml::child(xml::child(tr, xml::kW, "trPr"), xml::kW, "gridBefore"), xml::kW, "val"));
    return before && *before > 0 ? *before : 0;
}

// Whether the cell continues a vertical merge started above it.
bool continues_merge(pugi::xml_node tc) {
    const auto merge = xml::child(xml::child(tc, xml::kW, "tcPr"), xml::kW, "vMerge");
    return merge && xml::attribute_value(merge, xml::kW, "val") != "restart";
}

bool in_vertical_merge(pugi::xml_node tc) {
    return static_cast<bool>(xml::child(xml::child(tc, xml::kW, "tcPr"), xml::kW, "vMerge"));
}

// The w:tc of `tr` whose grid area starts at `column`, or an empty node.
pugi::xml_node cell_starting_at(pugi::xml_node tr, long long column) {
    long long at = grid_before(tr);
    for (auto tc : xml::children(tr, xml::kW, "tc")) {
        if (at == column) {
            return tc;
        }
        at += span_of(tc);
    }
    return {};
}

pugi::xml_node previous_row(pugi::xml_node tr) {
    for (auto node = tr.previous_sibling(); node; node = node.previous_sibling()) {
        if (xml::is(node, xml::kW, "tr")) {
            return node;
        }
    }
    return {};
}

// The cell that starts the vertical merge `tc` (at grid column `column`) belongs to.
pugi::xml_node merge_origin(pugi::xml_node tc, long long column) {
    while (continues_merge(tc)) {
        const auto above = cell_starting_at(previous_row(tc.parent()), column);
        if (!above) {
            break;
        }
        tc = above;
    }
    return tc;
}

long long grid_column_of(pugi::xml_node tc) {
    const auto tr = tc.parent();
    long long at = grid_before(tr);
    for (auto cell : xml::children(tr, xml::kW, "tc")) {
        if (cell == tc) {
            return at;
        }
        at += span_of(cell);
    }
    return at;
}

std::vector<pugi::xml_node> block_children(pugi::xml_node tc) {
    std::vector<pugi::xml_node> out;
    for (auto node : tc.children()) {
        if (node.type() == pugi::node_element && !xml::is(node, xml::kW, "tcPr")) {
            out.push_back(node);
        }
    }
    return out;
}

// A cell holding nothing but one paragraph without runs.
bool holds_only_empty_paragraph(pugi::xml_node tc) {
    const auto blocks = block_children(tc);
    return blocks.size() == 1 && xml::is(blocks[0], xml::kW, "p") &&
           !xml::child(blocks[0], xml::kW, "r");
}

std::optional<long long> width_twips(pugi::xml_node tc) {
    const auto width = xml::child(xml::child(tc, xml::kW, "tcPr"), xml::kW, "tcW");
    const auto type = xml::attribute_value(width, xml::kW, "type");
    if (!width || !(type.empty() || type == "dxa")) {
        return std::nullopt;
    }
    return parse_whole(xml::attribute_value(width, xml::kW, "w"));
}

pugi::xml_node cell_properties(pugi::xml_node tc) {
    if (auto found = xml::child(tc, xml::kW, "tcPr")) {
        return found;
    }
    return xml::prepend(tc, xml::kW, "tcPr");
}

void write_width(pugi::xml_node tc, long long twips) {
    auto width = xml::ensure_child(cell_properties(tc), xml::kW, "tcW", order::kCellProperties);
    xml::set_attribute(width, xml::kW, "w", std::to_string(twips));
    xml::set_attribute(width, xml::kW, "type", "dxa");
}

}  // namespace

// ---- Cell ----

std::vector<Paragraph> Cell::paragraphs() const {
    std::vector<Paragraph> out;
    for (auto node : xml::children(node_, xml::kW, "p")) {
        out.emplace_back(parts_, node);
    }
    return out;
}

std::string Cell::text() const {
    std::string out;
    bool first = true;
    for (const auto& paragraph : paragraphs()) {
        if (!first) {
            out += '\n';
        }
        out += paragraph.text();
        first = false;
    }
    return out;
}

InlineContent Cell::content() const {
    return InlineContent::of_cell(node_);
}

void Cell::write(InlineContent& content, std::string_view keep_whole) {
    content.write_cell(parts_, node_, keep_whole);
}

void Cell::set_text(std::string_view text) {
    check_xml_text(text, "run text", true);
    parts_->mark_changed(node_);
    xml::remove_children_except(node_, xml::kW, "tcPr");
    Paragraph(parts_, xml::append(node_, xml::kW, "p")).add_run(text);
}

pugi::xml_node Cell::properties() {
    return cell_properties(node_);
}

std::optional<VerticalAlignment> Cell::vertical_alignment() const {
    const auto element = xml::child(xml::child(node_, xml::kW, "tcPr"), xml::kW, "vAlign");
    return vertical_alignment_from_markup(xml::attribute_value(element, xml::kW, "val"));
}

void Cell::set_vertical_alignment(VerticalAlignment value) {
    parts_->mark_changed(node_);
    auto element = xml::ensure_child(properties(), xml::kW, "vAlign", order::kCellProperties);
    xml::set_attribute(element, xml::kW, "val", to_markup(value));
}

std::optional<Length> Cell::width() const {
    const auto twips = width_twips(node_);
    if (!twips) {
        return std::nullopt;
    }
    return Length::twips(*twips);
}

void Cell::set_width(Length width) {
    parts_->mark_changed(node_);
    write_width(node_, width.to_twips());
    if (grid_span() != 1) {
        return;
    }
    const auto grid = xml::child(node_.parent().parent(), xml::kW, "tblGrid");
    const auto columns = xml::children(grid, xml::kW, "gridCol");
    const auto column = grid_column_of(node_);
    if (column < static_cast<long long>(columns.size())) {
        xml::set_attribute(columns[column], xml::kW, "w", std::to_string(width.to_twips()));
    }
}

int Cell::grid_span() const {
    return span_of(node_);
}

Cell Cell::merge(const Cell& other) {
    if (other.node_ == node_) {
        return *this;
    }
    auto row = node_.parent();
    if (other.node_.parent() != row) {
        throw DocweaveError("merge: the two cells are not in the same table row");
    }
    const auto cells = xml::children(row, xml::kW, "tc");
    const auto a = std::find(cells.begin(), cells.end(), node_) - cells.begin();
    const auto b = std::find(cells.begin(), cells.end(), other.node_) - cells.begin();
    const auto [first, last] = std::minmax(a, b);
    for (auto i = first; i <= last; ++i) {
        if (in_vertical_merge(cells[i])) {
            throw DocweaveError(
                "merge: a cell in the range is part of a vertical merge; only cells of one row "
                "that are not merged across rows can be merged");
        }
    }

    parts_->mark_changed(node_);
    auto kept = cells[first];
    for (auto i = first + 1; i <= last; ++i) {
        const auto swallowed = cells[i];
        if (!holds_only_empty_paragraph(swallowed)) {
            const auto blocks = block_children(kept);
            if (!blocks.empty() && xml::is(blocks.back(), xml::kW, "p") &&
                !xml::child(blocks.back(), xml::kW, "r")) {
                kept.remove_child(blocks.back());
            }
            for (auto block : block_children(swallowed)) {
                kept.append_move(block);
            }
        }
        const auto kept_width = width_twips(kept), swallowed_width = width_twips(swallowed);
        if (kept_width && swallowed_width) {
            write_width(kept, *kept_width + *swallowed_width);
        }
        const int span = span_of(kept) + span_of(swallowed);
        auto grid_span =
            xml::ensure_child(cell_properties(kept), xml::kW, "gridSpan", order::kCellProperties);
        xml::set_attribute(grid_span, xml::kW, "val", std::to_string(span));
        row.remove_child(swallowed);
    }
    return Cell(parts_, kept);
}

// ---- Row ----

std::vector<Cell> Row::cells() const {
    std::vector<Cell> out;
    long long column = grid_before(node_);
    for (auto tc : xml::children(node_, xml::kW, "tc")) {
        const int span = span_of(tc);
        const Cell cell(parts_, merge_origin(tc, column));
        for (int i = 0; i < span; ++i) {
            out.push_back(cell);
        }
        column += span;
    }
    return out;
}

std::optional<Length> Row::height() const {
    const auto element = xml::child(xml::child(node_, xml::kW, "trPr"), xml::kW, "trHeight");
    return parse_twips_measure(xml::attribute_value(element, xml::kW, "val"));
}

void Row::set_height(Length height, HeightRule rule) {
    parts_->mark_changed(node_);
    auto properties = xml::child(node_, xml::kW, "trPr");
    if (!properties) {
        const auto exceptions = xml::child(node_, xml::kW, "tblPrEx");
        properties = exceptions ? node_.insert_child_after(
                                      xml::element_name(node_, xml::kW, "trPr").c_str(), exceptions)
                                : xml::prepend(node_, xml::kW, "trPr");
    }
    auto element = xml::ensure_child(properties, xml::kW, "trHeight", order::kRowProperties);
    xml::set_attribute(element, xml::kW, "val", std::to_string(height.to_twips()));
    xml::set_attribute(element, xml::kW, "hRule", rule == HeightRule::exact ? "exact" : "atLeast");
}

// ---- Table ----

std::vector<Row> Table::rows() const {
    std::vector<Row> out;
    for (auto node : xml::children(node_, xml::kW, "tr")) {
        out.emplace_back(parts_, node);
    }
    return out;
}

std::size_t Table::column_count() const {
    return xml::children(xml::child(node_, xml::kW, "tblGrid"), xml::kW, "gridCol").size();
}

Cell Table::cell(std::size_t row, std::size_t column) const {
    const auto all_rows = rows();
    if (row >= all_rows.size()) {
        throw DocweaveError("table cell (" + std::to_string(row) + ", " + std::to_string(column) +
                            "): the table has only " + std::to_string(all_rows.size()) + " rows");
    }
    const auto cells = all_rows[row].cells();
    if (column >= cells.size()) {
        throw DocweaveError("table cell (" + std::to_string(row) + ", " + std::to_string(column) +
                            "): row " + std::to_string(row) + " has cells in only " +
                            std::to_string(cells.size()) + " grid columns");
    }
    return cells[column];
}

std::optional<std::string> Table::style_id() const {
    const auto style = xml::child(xml::child(node_, xml::kW, "tblPr"), xml::kW, "tblStyle");
    if (!style) {
        return std::nullopt;
    }
    return std::string(xml::attribute_value(style, xml::kW, "val"));
}

void Table::set_style(std::string_view style_name) {
    const auto id = parts_->table_style_id(style_name);
    if (!id) {
        throw DocweaveError("the document has no table style named \"" + std::string(style_name) +
                            "\"");
    }
    parts_->mark_changed(node_);
    auto properties = xml::child(node_, xml::kW, "tblPr");
    if (!properties) {
        properties = xml::prepend(node_, xml::kW, "tblPr");
    }
    auto style = xml::ensure_child(properties, xml::kW, "tblStyle", order::kTableProperties);
    xml::set_attribute(style, xml::kW, "val", *id);
}

}  // namespace docweave::wordml
