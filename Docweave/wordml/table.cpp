/*
 * Reads and edits table markup directly in the pugixml tree, caching nothing: a handle holds a
 * node and its part, and a getter walks the markup when it is called. The free functions turn cell
 * and row properties into grid arithmetic (span, starting column, merge origin), and the handle
 * methods build on them. Table::cell goes through rows() and then Row::cells(), which repeats a
 * cell for each grid column it spans and follows a vertical merge up to its first cell. The
 * writers that edit the tree here run the checks that can throw first, then call mark_changed,
 * then change the markup.
 */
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

// What a cell's w:tcPr says of its place in the grid, read in one pass over it (the first of
// each setting counts).
struct GridPlace {
    int span = 1;
    bool continues_merge = false;  // continues a vertical merge started above it
};

// The loop stops once both settings have been seen, and a later duplicate of either is ignored. A
// cell without w:tcPr keeps the defaults: span 1, no merge.
GridPlace grid_place_of(const xml::Namespaces& names, pugi::xml_node tc) {
    GridPlace place;
    bool span_seen = false;
    bool merge_seen = false;
    for (auto setting = xml::child(names, tc, xml::kW, "tcPr").first_child();
         setting && !(span_seen && merge_seen); setting = setting.next_sibling()) {
        if (!span_seen && xml::is(names, setting, xml::kW, "gridSpan")) {
            span_seen = true;
            const auto span = parse_whole(xml::attribute_value(names, setting, xml::kW, "val"));
            // A missing, unreadable, zero or negative span counts as 1, so a cell covers at least
            // one grid column and the column sums keep moving forward.
            place.span = span && *span > 1 ? static_cast<int>(*span) : 1;
        } else if (!merge_seen && xml::is(names, setting, xml::kW, "vMerge")) {
            merge_seen = true;
            // The attribute is optional in the format, and a bare w:vMerge means "continue".
            // Comparing with "restart" therefore treats an absent value as a continuation.
            place.continues_merge =
                xml::attribute_value(names, setting, xml::kW, "val") != "restart";
        }
    }
    return place;
}

int span_of(const xml::Namespaces& names, pugi::xml_node tc) {
    return grid_place_of(names, tc).span;
}

// Number of grid columns the row skips before its first cell; column sums start from here. Absent
// or negative values give 0.
long long grid_before(const xml::Namespaces& names, pugi::xml_node tr) {
    const auto before = parse_whole(xml::attribute_value(
        names, xml::child(names, xml::child(names, tr, xml::kW, "trPr"), xml::kW, "gridBefore"),
        xml::kW, "val"));
    return before && *before > 0 ? *before : 0;
}

// True for the cell that starts a vertical merge as well as for those that continue it, unlike
// GridPlace::continues_merge. Cell::merge needs both, because widening either would break the
// alignment between the rows.
bool in_vertical_merge(const xml::Namespaces& names, pugi::xml_node tc) {
    return static_cast<bool>(
        xml::child(names, xml::child(names, tc, xml::kW, "tcPr"), xml::kW, "vMerge"));
}

// The w:tc of `tr` whose grid area starts at `column`, or an empty node.
pugi::xml_node cell_starting_at(const xml::Namespaces& names, pugi::xml_node tr, long long column) {
    // Adds up spans from the left and compares starting columns only. With spans 2 and 1 and
    // nothing skipped, the cells start at 0 and 2, so asking for column 1 finds nothing even
    // though the first cell covers it.
    long long at = grid_before(names, tr);
    for (auto tc : unwrapped_children(names, tr, "tc")) {
        if (at == column) {
            return tc;
        }
        at += span_of(names, tc);
    }
    return {};
}

// The row before `tr` in its table, looking through the wrappers around rows (part_ref.h).
pugi::xml_node previous_row(const xml::Namespaces& names, pugi::xml_node tr) {
    // Goes backwards through the siblings, stepping over whatever is neither a row nor a wrapper.
    // A wrapper met on the way yields its last row; one without rows is passed and the walk goes
    // on in front of it.
    for (auto node = tr;;) {
        auto before = node.previous_sibling();
        while (!before) {  // at the start of a wrapper's content: go on in front of the wrapper
            auto wrapper = node.parent();
            // A content control puts its rows in w:sdtContent, one level below the w:sdt that is
            // the sibling of the other rows, so two levels have to be climbed.
            if (xml::is(names, wrapper, xml::kW, "sdtContent")) {
                wrapper = wrapper.parent();
            }
            // The parent is not a wrapper, so it is the table itself and there is no earlier row.
            // Climbing further would reach the rows of an enclosing table.
            if (!wrapped_content(names, wrapper)) {
                return {};
            }
            node = wrapper;
            before = node.previous_sibling();
        }
        node = before;
        if (xml::is(names, node, xml::kW, "tr")) {
            return node;
        }
        if (wrapped_content(names, node)) {
            const auto rows = unwrapped_children(names, node, "tr");
            if (!rows.empty()) {
                return rows.back();
            }
        }
    }
}

// The w:tr holding `tc` (through the wrappers around cells).
pugi::xml_node row_of(const xml::Namespaces& names, pugi::xml_node tc) {
    auto up = tc.parent();
    while (up && !xml::is(names, up, xml::kW, "tr")) {
        up = up.parent();
    }
    return up;
}

// The cell that starts the vertical merge `tc` (at grid column `column`) belongs to.
pugi::xml_node merge_origin(const xml::Namespaces& names, pugi::xml_node tc, long long column) {
    // Each turn moves one row up, so the loop ends at the latest at the first row. If no cell
    // above starts in the same column, the merge has no proper start, and the topmost cell reached
    // stands in for it.
    while (grid_place_of(names, tc).continues_merge) {
        const auto above = cell_starting_at(names, previous_row(names, row_of(names, tc)), column);
        if (!above) {
            break;
        }
        tc = above;
    }
    return tc;
}

// Grid column where the cell starts: the skipped columns plus the spans of the cells before it.
// With one skipped column and a first cell of span 2, the second cell starts at 1 + 2 = 3.
long long grid_column_of(const xml::Namespaces& names, pugi::xml_node tc) {
    const auto tr = row_of(names, tc);
    long long at = grid_before(names, tr);
    for (auto cell : unwrapped_children(names, tr, "tc")) {
        if (cell == tc) {
            return at;
        }
        at += span_of(names, cell);
    }
    return at;
}

// The cell's content without its properties, collected into a vector first. Cell::merge moves
// these nodes to another parent while looping over them, which would derail a walk along the live
// sibling links.
std::vector<pugi::xml_node> block_children(const xml::Namespaces& names, pugi::xml_node tc) {
    std::vector<pugi::xml_node> out;
    for (auto node : tc.children()) {
        if (node.type() == pugi::node_element && !xml::is(names, node, xml::kW, "tcPr")) {
            out.push_back(node);
        }
    }
    return out;
}

// A cell holding nothing but one paragraph without runs.
bool holds_only_empty_paragraph(const xml::Namespaces& names, pugi::xml_node tc) {
    const auto blocks = block_children(names, tc);
    return blocks.size() == 1 && xml::is(names, blocks[0], xml::kW, "p") &&
           !xml::child(names, blocks[0], xml::kW, "r");
}

// A width without a type is read as twips, like "dxa". Other types, such as a percentage, give
// nullopt, so they are never added to twips in Cell::merge.
std::optional<long long> width_twips(const xml::Namespaces& names, pugi::xml_node tc) {
    const auto width = xml::child(names, xml::child(names, tc, xml::kW, "tcPr"), xml::kW, "tcW");
    const auto type = xml::attribute_value(names, width, xml::kW, "type");
    if (!width || !(type.empty() || type == "dxa")) {
        return std::nullopt;
    }
    return parse_whole(xml::attribute_value(names, width, xml::kW, "w"));
}

// Creates w:tcPr as the first child when it is missing, since the schema wants it ahead of the
// cell's content. Doesn't record a change; callers do that with mark_changed.
pugi::xml_node cell_properties(xml::Namespaces& names, pugi::xml_node tc) {
    if (auto found = xml::child(names, tc, xml::kW, "tcPr")) {
        return found;
    }
    return xml::prepend(names, tc, xml::kW, "tcPr");
}

// Writes the type together with the number. If a former percentage type stayed, the new twips
// would be read in the wrong unit.
void write_width(xml::Namespaces& names, pugi::xml_node tc, long long twips) {
    auto width = xml::ensure_child(names, cell_properties(names, tc), xml::kW, "tcW",
                                   order::kCellProperties);
    xml::set_attribute(names, width, xml::kW, "w", std::to_string(twips));
    xml::set_attribute(names, width, xml::kW, "type", "dxa");
}

}  // namespace

// ---- Cell ----

std::vector<Paragraph> Cell::paragraphs() const {
    return unwrapped_handles<Paragraph>(part_, node_, "p");
}

std::string Cell::text() const {
    std::string out;
    // A flag is needed because an empty `out` does not mean that no paragraph came before: an
    // empty first paragraph followed by "b" must give "\nb".
    bool first = true;
    for (auto paragraph : unwrapped_children(names(), node_, "p")) {
        if (!first) {
            out += '\n';
        }
        append_plain_text(names(), paragraph, out);
        first = false;
    }
    return out;
}

InlineContent Cell::content() const {
    return InlineContent::of_cell(names(), node_);
}

void Cell::write(InlineContent& content, std::string_view keep_whole) {
    content.write_cell(part_, node_, keep_whole);
}

void Cell::set_text(std::string_view text) {
    // Checked before anything is touched, so text that is refused leaves the cell's old content in
    // place and the part unmarked.
    check_xml_text(text, "run text", true);
    part_.parts->mark_changed(node_);
    xml::remove_children_except(names(), node_, xml::kW, "tcPr");
    Paragraph(part_, xml::append(names(), node_, xml::kW, "p")).add_run(text);
}

pugi::xml_node Cell::properties() {
    return cell_properties(names(), node_);
}

std::optional<VerticalAlignment> Cell::vertical_alignment() const {
    const auto element =
        xml::child(names(), xml::child(names(), node_, xml::kW, "tcPr"), xml::kW, "vAlign");
    return vertical_alignment_from_markup(xml::attribute_value(names(), element, xml::kW, "val"));
}

void Cell::set_vertical_alignment(VerticalAlignment value) {
    part_.parts->mark_changed(node_);
    auto element =
        xml::ensure_child(names(), properties(), xml::kW, "vAlign", order::kCellProperties);
    xml::set_attribute(names(), element, xml::kW, "val", to_markup(value));
}

std::optional<Length> Cell::width() const {
    const auto twips = width_twips(names(), node_);
    if (!twips) {
        return std::nullopt;
    }
    return Length::twips(*twips);
}

void Cell::set_width(Length width) {
    part_.parts->mark_changed(node_);
    write_width(names(), node_, width.to_twips());
    // A spanning cell's width belongs to several grid columns, and nothing here says how to divide
    // it, so the grid stays as it is.
    if (grid_span() != 1) {
        return;
    }
    // Climbs by element name instead of taking the row's parent, because a wrapper around the row
    // may stand between it and the table.
    auto table = row_of(names(), node_).parent();
    while (table && !xml::is(names(), table, xml::kW, "tbl")) {
        table = table.parent();
    }
    const auto grid = xml::child(names(), table, xml::kW, "tblGrid");
    const auto columns = xml::children(names(), grid, xml::kW, "gridCol").to_vector();
    const auto column = grid_column_of(names(), node_);
    // A row can reach past the columns that w:tblGrid declares, and the grid may be missing
    // altogether. The cell keeps its new width then and no grid column is written.
    if (column < static_cast<long long>(columns.size())) {
        xml::set_attribute(names(), columns[column], xml::kW, "w",
                           std::to_string(width.to_twips()));
    }
}

int Cell::grid_span() const {
    return span_of(names(), node_);
}

// Folds the range into its leftmost cell one neighbour at a time, whichever end `this` is. When
// `this` is not the leftmost, its element is removed from the row, so callers must go on with the
// returned handle.
Cell Cell::merge(const Cell& other) {
    if (other.node_ == node_) {
        return *this;
    }
    auto row = node_.parent();
    if (other.node_.parent() != row) {
        throw DocweaveError("merge: the two cells are not in the same table row");
    }
    const auto cells = xml::children(names(), row, xml::kW, "tc").to_vector();
    const auto a = std::find(cells.begin(), cells.end(), node_) - cells.begin();
    const auto b = std::find(cells.begin(), cells.end(), other.node_) - cells.begin();
    const auto [first, last] = std::minmax(a, b);
    // The whole range is checked before the first edit, so a refusal leaves the row untouched.
    for (auto i = first; i <= last; ++i) {
        if (in_vertical_merge(names(), cells[i])) {
            throw DocweaveError(
                "merge: a cell in the range is part of a vertical merge; only cells of one row "
                "that are not merged across rows can be merged");
        }
    }

    // Has to happen before the loop: node_ may be one of the swallowed cells, and after its
    // removal it no longer leads to the part.
    part_.parts->mark_changed(node_);
    auto kept = cells[first];
    for (auto i = first + 1; i <= last; ++i) {
        const auto swallowed = cells[i];
        // When the swallowed cells are all blank, nothing is moved and the kept cell's own last
        // paragraph stays, so the cell does not end up without the paragraph a w:tc must contain.
        if (!holds_only_empty_paragraph(names(), swallowed)) {
            const auto blocks = block_children(names(), kept);
            if (!blocks.empty() && xml::is(names(), blocks.back(), xml::kW, "p") &&
                !xml::child(names(), blocks.back(), xml::kW, "r")) {
                kept.remove_child(blocks.back());
            }
            for (auto block : block_children(names(), swallowed)) {
                kept.append_move(block);
            }
        }
        // Width and span are read while the swallowed cell is still in the row; removing it
        // destroys its properties. Cells of 2000 and 3000 twips give 5000, and spans 2 and 1 give
        // 3.
        const auto kept_width = width_twips(names(), kept),
                   swallowed_width = width_twips(names(), swallowed);
        if (kept_width && swallowed_width) {
            write_width(names(), kept, *kept_width + *swallowed_width);
        }
        const int span = span_of(names(), kept) + span_of(names(), swallowed);
        auto grid_span = xml::ensure_child(names(), cell_properties(names(), kept), xml::kW,
                                           "gridSpan", order::kCellProperties);
        xml::set_attribute(names(), grid_span, xml::kW, "val", std::to_string(span));
        row.remove_child(swallowed);
    }
    return Cell(part_, kept);
}

// ---- Row ----

std::vector<Cell> Row::cells() const {
    std::vector<Cell> out;
    // Tracks the true grid column, skipped columns included, because merge_origin looks for the
    // cell above by that number. The returned list itself has no entries for skipped columns.
    long long column = grid_before(names(), node_);
    for (auto tc : unwrapped_children(names(), node_, "tc")) {
        const auto place = grid_place_of(names(), tc);
        // A continuing cell is replaced by its merge origin, but it is repeated by its own span.
        // Spans 2 and 1 give three entries, the first two comparing equal.
        const Cell cell(part_, place.continues_merge ? merge_origin(names(), tc, column) : tc);
        for (int i = 0; i < place.span; ++i) {
            out.push_back(cell);
        }
        column += place.span;
    }
    return out;
}

std::optional<Length> Row::height() const {
    const auto element =
        xml::child(names(), xml::child(names(), node_, xml::kW, "trPr"), xml::kW, "trHeight");
    return parse_twips_measure(xml::attribute_value(names(), element, xml::kW, "val"));
}

void Row::set_height(Length height, HeightRule rule) {
    part_.parts->mark_changed(node_);
    auto properties = xml::child(names(), node_, xml::kW, "trPr");
    if (!properties) {
        // The schema places w:trPr after w:tblPrEx and before the cells. Putting it first
        // regardless would break that order in a row with table property exceptions.
        const auto exceptions = xml::child(names(), node_, xml::kW, "tblPrEx");
        properties =
            exceptions ? node_.insert_child_after(
                             xml::element_name(names(), node_, xml::kW, "trPr").c_str(), exceptions)
                       : xml::prepend(names(), node_, xml::kW, "trPr");
    }
    auto element =
        xml::ensure_child(names(), properties, xml::kW, "trHeight", order::kRowProperties);
    xml::set_attribute(names(), element, xml::kW, "val", std::to_string(height.to_twips()));
    xml::set_attribute(names(), element, xml::kW, "hRule",
                       rule == HeightRule::exact ? "exact" : "atLeast");
}

// ---- Table ----

std::vector<Row> Table::rows() const {
    return unwrapped_handles<Row>(part_, node_, "tr");
}

// Counts what w:tblGrid declares and does not look at the rows, so the result can differ from the
// size of a row's cells(). Without a grid it is 0.
std::size_t Table::column_count() const {
    const auto columns =
        xml::children(names(), xml::child(names(), node_, xml::kW, "tblGrid"), xml::kW, "gridCol");
    return static_cast<std::size_t>(std::ranges::distance(columns));
}

// Builds the row list and the row's cell list anew on each call. Code that visits many cells does
// less work by keeping rows() and cells() itself.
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
    const auto style =
        xml::child(names(), xml::child(names(), node_, xml::kW, "tblPr"), xml::kW, "tblStyle");
    if (!style) {
        return std::nullopt;
    }
    // A w:tblStyle without a value gives an empty string, not nullopt.
    return std::string(xml::attribute_value(names(), style, xml::kW, "val"));
}

void Table::set_style(std::string_view style_name) {
    // The markup refers to a style by id, not by the name users see, so the name is translated
    // first. Failing here leaves the table and its change mark alone.
    const auto id = part_.parts->table_style_id(style_name);
    if (!id) {
        throw DocweaveError("the document has no table style named \"" + std::string(style_name) +
                            "\"");
    }
    part_.parts->mark_changed(node_);
    auto properties = xml::child(names(), node_, xml::kW, "tblPr");
    if (!properties) {
        properties = xml::prepend(names(), node_, xml::kW, "tblPr");
    }
    auto style =
        xml::ensure_child(names(), properties, xml::kW, "tblStyle", order::kTableProperties);
    xml::set_attribute(names(), style, xml::kW, "val", *id);
}

}  // namespace docweave::wordml
