/*
 * Finds, copies and removes blocks in a document's XML tree and cuts text out of runs, repairing
 * what each removal would leave broken. remove_rows turns to remove_table when no row would stay;
 * remove_table and remove_paragraph both detach their node through remove_block, which then lets
 * close_container look after the parent. The removals record the change before they detach
 * anything, while the node still hangs in its tree.
 */
#include "Docweave/wordml/block_edit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/inline_content.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

namespace {

bool is_w(const xml::Namespaces& names, pugi::xml_node node, std::string_view local) {
    return xml::is(names, node, xml::kW, local);
}

// A PartRef may come without parts; the edit is then made but not recorded.
void mark(PartRef part, pugi::xml_node node) {
    if (part.parts) {
        part.parts->mark_changed(node);
    }
}

// ---- vertical merges ----

enum class Merge { none, restart, continued };

// Only "restart" starts a merge. A w:vMerge without a value, or with another one, continues the
// merge from above, as the format defines it.
Merge merge_of(const xml::Namespaces& names, pugi::xml_node cell) {
    const auto merge =
        xml::child(names, xml::child(names, cell, xml::kW, "tcPr"), xml::kW, "vMerge");
    if (!merge) {
        return Merge::none;
    }
    return xml::attribute_value(names, merge, xml::kW, "val") == "restart" ? Merge::restart
                                                                           : Merge::continued;
}

// strtol needs a terminated string, which a view does not promise, hence the copy. Leading digits
// are enough: "12x" gives 12, while "", "-1" and "10001" give the fallback. The upper limit also
// keeps the cast to int and the column sums small.
int whole_number(std::string_view text, int fallback) {
    const std::string copy(text);
    char* end = nullptr;
    const long value = std::strtol(copy.c_str(), &end, 10);
    return end == copy.c_str() || value < 0 || value > 10000 ? fallback : static_cast<int>(value);
}

int grid_value(const xml::Namespaces& names, pugi::xml_node properties, std::string_view local,
               int fallback) {
    const auto element = xml::child(names, properties, xml::kW, local);
    return element ? whole_number(xml::attribute_value(names, element, xml::kW, "val"), fallback)
                   : fallback;
}

// The row's own cells with the grid column each starts at.
std::vector<std::pair<int, pugi::xml_node>> cells_by_column(const xml::Namespaces& names,
                                                            pugi::xml_node row) {
    // Columns the row skips at its left count too. With gridBefore 1 and cells spanning 2 and 1
    // columns, the cells start at columns 1 and 3.
    int column = grid_value(names, xml::child(names, row, xml::kW, "trPr"), "gridBefore", 0);
    std::vector<std::pair<int, pugi::xml_node>> out;
    for (const auto cell : own_cells(names, row)) {
        out.emplace_back(column, cell);
        // A span of 0 still moves on by one column, so no two cells of a row share a start.
        column +=
            std::max(1, grid_value(names, xml::child(names, cell, xml::kW, "tcPr"), "gridSpan", 1));
    }
    return out;
}

// Matches only the column where a cell starts: a cell at column 1 spanning 2 is not found for
// column 2. The result is then a null node, which callers must test.
pugi::xml_node cell_at_column(const xml::Namespaces& names, pugi::xml_node row, int column) {
    for (const auto& [start, cell] : cells_by_column(names, row)) {
        if (start == column) {
            return cell;
        }
    }
    return {};
}

// ---- blocks around a removed one ----

// The element sibling before / after `node`, skipping what is not an element.
pugi::xml_node element_before(pugi::xml_node node) {
    auto sibling = node.previous_sibling();
    while (sibling && sibling.type() != pugi::node_element) {
        sibling = sibling.previous_sibling();
    }
    return sibling;
}
pugi::xml_node element_after(pugi::xml_node node) {
    auto sibling = node.next_sibling();
    while (sibling && sibling.type() != pugi::node_element) {
        sibling = sibling.next_sibling();
    }
    return sibling;
}

// The paragraph carrying these properties is the last one of its section; for other paragraphs the
// result is null.
pugi::xml_node section_of(const xml::Namespaces& names, pugi::xml_node paragraph) {
    return xml::child(names, xml::child(names, paragraph, xml::kW, "pPr"), xml::kW, "sectPr");
}

// A cell must end with a paragraph, and a text box, header, footer or note must hold one: one
// the removal left without gets an empty one.
void close_container(PartRef part, pugi::xml_node container) {
    const auto& names = *part.names;
    static constexpr std::string_view kContainers[] = {"tc",  "txbxContent", "hdr",
                                                       "ftr", "footnote",    "endnote"};
    // Other parents, such as the body, may end with any block and are left alone.
    if (std::none_of(std::begin(kContainers), std::end(kContainers),
                     [&](std::string_view local) { return is_w(names, container, local); })) {
        return;
    }
    // A cell's properties do not count as content. A cell holding only w:tcPr gets a paragraph,
    // and so does one whose last element is a nested table.
    pugi::xml_node last;
    for (auto node = container.last_child(); node; node = node.previous_sibling()) {
        if (node.type() == pugi::node_element && !is_w(names, node, "tcPr")) {
            last = node;
            break;
        }
    }
    if (!last || !is_w(names, last, "p")) {
        xml::append(*part.names, container, xml::kW, "p");
    }
}

void remove_block(PartRef part, pugi::xml_node block) {
    // The parent is taken first, because the block's handle is no longer usable once the node is
    // removed.
    auto parent = block.parent();
    parent.remove_child(block);
    close_container(part, parent);
}

// Counts only breaks of type page; plain line breaks and column breaks are not collected and go
// with their runs.
std::vector<pugi::xml_node> page_breaks_in(const xml::Namespaces& names, pugi::xml_node paragraph) {
    std::vector<pugi::xml_node> out;
    for (const auto run : visible_runs(names, paragraph)) {
        for (const auto br : xml::children(names, run, xml::kW, "br")) {
            if (xml::attribute_value(names, br, xml::kW, "type") == "page") {
                out.push_back(br);
            }
        }
    }
    return out;
}

void append_page_break_run(PartRef part, pugi::xml_node paragraph) {
    auto& names = *part.names;
    auto br = xml::append(names, xml::append(names, paragraph, xml::kW, "r"), xml::kW, "br");
    xml::set_attribute(names, br, xml::kW, "type", "page");
}

}  // namespace

// Walks the tree depth first, the lambda receiving itself so it can recurse. A match is searched
// as well, so the rows of a nested table follow the outer row that holds them.
std::vector<pugi::xml_node> blocks_below(const xml::Namespaces& names, pugi::xml_node root,
                                         std::string_view local) {
    std::vector<pugi::xml_node> out;
    const auto visit = [&](auto&& self, pugi::xml_node parent) -> void {
        for (auto node = parent.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) {
                continue;
            }
            const auto name = xml::expanded_name(names, node);
            // Skips the whole subtree, so nothing inside a text box or a tracked deletion or move
            // source is reached.
            if (name.in(xml::kW) &&
                (name.local == "txbxContent" || name.local == "del" || name.local == "moveFrom")) {
                continue;
            }
            if (name.in(xml::kW) && name.local == local) {
                out.push_back(node);
            }
            self(self, node);
        }
    };
    visit(visit, root);
    return out;
}

pugi::xml_node table_of_row(const xml::Namespaces& names, pugi::xml_node row) {
    // Climbs until a table is met; a row outside any table ends with a null node.
    auto table = row.parent();
    while (table && !is_w(names, table, "tbl")) {
        table = table.parent();
    }
    return table;
}

std::vector<pugi::xml_node> own_cells(const xml::Namespaces& names, pugi::xml_node row) {
    return unwrapped_children(names, row, "tc");
}

std::vector<pugi::xml_node> copy_rows_before(PartRef part, std::span<const pugi::xml_node> rows) {
    std::vector<pugi::xml_node> copies;
    if (rows.empty()) {
        return copies;
    }
    const auto& names = *part.names;
    auto parent = rows.front().parent();
    for (const auto row : rows) {
        // Each copy goes in front of the first original, not of its own source, which keeps the
        // order: rows A B become A' B' A B. All copies land in the first row's parent, even if a
        // later row sits in another wrapper.
        auto copy = parent.insert_copy_before(row, rows.front());
        for (const auto local : {"bookmarkStart", "bookmarkEnd"}) {
            for (auto mark_node : xml::descendants(names, copy, xml::kW, local)) {
                mark_node.parent().remove_child(mark_node);
            }
        }
        if (part.parts) {
            for (auto properties : xml::descendants(names, copy, xml::kWp, "docPr")) {
                const auto id = std::to_string(part.parts->next_drawing_id());
                if (auto attribute = properties.attribute("id")) {
                    attribute.set_value(id.c_str());
                }
            }
        }
        copies.push_back(copy);
    }
    mark(part, parent);
    return copies;
}

void remove_rows(PartRef part, std::span<const pugi::xml_node> rows) {
    if (rows.empty()) {
        return;
    }
    const auto& names = *part.names;
    const auto table = table_of_row(names, rows.front());
    // Listed before anything is removed: the positions below and the test for a fully emptied
    // table both depend on the complete list.
    const auto table_rows = unwrapped_children(names, table, "tr");
    const auto last = std::find(table_rows.begin(), table_rows.end(), rows.back());
    const auto first = std::find(table_rows.begin(), table_rows.end(), rows.front());
    // A merge that the row below continues started in the removed rows when, walking up through
    // them at the cell's column, a start comes before the first of them is passed.
    if (last != table_rows.end() && last + 1 != table_rows.end() && first != table_rows.end()) {
        for (const auto& [column, cell] : cells_by_column(names, *(last + 1))) {
            if (merge_of(names, cell) != Merge::continued) {
                continue;
            }
            // Say rows 2 and 3 go and a cell of row 4 continues a merge. If row 3 continues it and
            // row 2 starts it, the walk stops at row 2 with this still true, and row 4 becomes the
            // start. If row 2 continues it too, the start lies in row 1, which stays, so row 4 is
            // left as it is.
            bool started_inside = true;
            for (auto at = last + 1; at != first;) {
                --at;
                const auto above = cell_at_column(names, *at, column);
                // No cell starting at this column counts as no merge, which ends the walk and
                // makes the cell below a start.
                const auto merge = above ? merge_of(names, above) : Merge::none;
                if (merge != Merge::continued) {
                    break;
                }
                if (at == first) {
                    started_inside = false;
                }
            }
            if (started_inside) {
                auto merge_node =
                    xml::child(names, xml::child(names, cell, xml::kW, "tcPr"), xml::kW, "vMerge");
                xml::set_attribute(*part.names, merge_node, xml::kW, "val", "restart");
            }
        }
    }
    mark(part, rows.front());
    if (rows.size() == table_rows.size() && table) {
        remove_table(part, table);
        return;
    }
    // Rows may sit in different wrappers, so each is removed from its own parent.
    for (const auto row : rows) {
        row.parent().remove_child(row);
    }
}

void remove_table(PartRef part, pugi::xml_node table) {
    mark(part, table);
    remove_block(part, table);
}

// Settles first whether the paragraph can go, then hands its section properties and page breaks to
// the paragraph before it, and last removes it or only empties it. Every reason to keep it leads
// to the emptying at the end.
void remove_paragraph(PartRef part, pugi::xml_node paragraph) {
    auto& names = *part.names;
    mark(part, paragraph);
    const auto before = element_before(paragraph);
    const auto after = element_after(paragraph);
    // A paragraph that ends a section cannot take a second section, and breaks added to it would
    // fall into the wrong one. The value is fixed before the section is copied over, so it still
    // holds for the page breaks afterwards.
    const bool paragraph_before = before && is_w(names, before, "p") && !section_of(names, before);
    bool removable = !(before && after && is_w(names, before, "tbl") && is_w(names, after, "tbl"));

    if (const auto section = section_of(names, paragraph)) {
        if (removable && paragraph_before) {
            auto properties = xml::child(names, before, xml::kW, "pPr");
            if (!properties) {
                // w:pPr has to be the first child of a paragraph, so a new one goes in front of
                // the runs.
                properties = xml::prepend(names, before, xml::kW, "pPr");
            }
            // w:sectPr comes after the run properties and before a tracked property change.
            const auto change = xml::child(names, properties, xml::kW, "pPrChange");
            if (change) {
                properties.insert_copy_before(section, change);
            } else {
                properties.append_copy(section);
            }
        } else {
            // The section stays where it is, since the emptying below keeps w:pPr.
            removable = false;
        }
    }
    const auto breaks = page_breaks_in(names, paragraph).size();
    if (removable) {
        for (std::size_t i = 0; i < breaks; ++i) {
            if (paragraph_before) {
                append_page_break_run(part, before);
            }
        }
        // With breaks but no paragraph to take them, the paragraph is kept and emptied instead. A
        // section moved above implies paragraph_before, so the paragraph goes and the section
        // never stands twice.
        if (breaks == 0 || paragraph_before) {
            remove_block(part, paragraph);
            return;
        }
    }
    // Takes the old breaks away with the runs, so as many as were counted are added again: text
    // with two page breaks becomes two runs holding one break each.
    xml::remove_children_except(names, paragraph, xml::kW, "pPr");
    for (std::size_t i = 0; i < breaks; ++i) {
        append_page_break_run(part, paragraph);
    }
}

// Joins the visible text, finds the occurrences there, and cuts each out of the pieces it touches.
// This is how a text split over runs is found.
bool erase_text(PartRef part, pugi::xml_node paragraph, std::string_view text) {
    const auto& names = *part.names;
    struct Piece {
        pugi::xml_node node;
        std::string text;
        std::size_t start;   // offset in the joined text
        std::size_t length;  // as read
    };
    std::vector<Piece> pieces;
    std::string joined;
    for (const auto run : visible_runs(names, paragraph)) {
        for (const auto t : xml::children(names, run, xml::kW, "t")) {
            pieces.push_back({t, t.text().get(), joined.size(), 0});
            // The length as read is kept apart from the text, which shrinks with each cut, so the
            // offsets go on describing the joined text.
            pieces.back().length = pieces.back().text.size();
            joined += pieces.back().text;
        }
    }
    std::vector<std::size_t> found;
    // The search resumes behind each hit, so hits never overlap: "aa" is found once in "aaa". An
    // empty text would be found at the same place forever.
    for (auto at = joined.find(text); at != std::string::npos;
         at = joined.find(text, at + text.size())) {
        found.push_back(at);
    }
    if (found.empty()) {
        return false;
    }
    // From the last occurrence back, so the offsets in front stay true.
    for (auto occurrence = found.rbegin(); occurrence != found.rend(); ++occurrence) {
        const std::size_t from = *occurrence, to = *occurrence + text.size();
        for (auto& piece : pieces) {
            // Cuts only the share of the occurrence lying in this piece. For "XY" in the pieces
            // "aX" and "Yb", the hit covers offsets 1 to 3: the first piece loses 1 to 2, the
            // second 2 to 3, leaving "a" and "b".
            const std::size_t piece_end = piece.start + piece.length;
            const std::size_t cut_from = std::max(from, piece.start),
                              cut_to = std::min(to, piece_end);
            if (cut_from < cut_to) {
                piece.text.erase(cut_from - piece.start, cut_to - cut_from);
            }
        }
    }
    for (auto& piece : pieces) {
        if (piece.text != piece.node.text().get()) {
            piece.node.text().set(piece.text.c_str());
            // A cut can leave a space at the edge of a piece, which Word drops on reading unless
            // the element asks to preserve it.
            if (!piece.node.attribute("xml:space")) {
                piece.node.append_attribute("xml:space") = "preserve";
            }
        }
    }
    // Reached only when something was cut, so a search without a hit does not mark the part as
    // changed.
    mark(part, paragraph);
    return true;
}

}  // namespace docweave::wordml
