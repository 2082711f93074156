// Tables (w:tbl), rows (w:tr) and cells (w:tc).
//
// Cells are addressed over the table grid: a cell spanning two grid columns (w:gridSpan) is
// listed twice in its row, and a cell that continues a vertical merge (w:vMerge without
// "restart") stands for the cell that starts the merge, in every row it covers. Grid columns a
// row leaves empty (w:gridBefore/w:gridAfter) have no cell and are not listed. Two Cell handles
// for the same grid area compare equal.
//
// Rows inside content controls or custom XML elements around rows, and cells inside those
// around cells, are the table's and the row's like the others (part_ref.h).
//
// Handles are light like Paragraph; they stay valid while the element is in the document (a
// merge removes the swallowed cells' elements: drop handles on them).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Docweave/wordml/formatting.h"
#include "Docweave/wordml/length.h"
#include "Docweave/wordml/paragraph.h"
#include "Docweave/wordml/part_ref.h"

namespace docweave::wordml {

class Table;

class Cell {
  public:
    // REQUIRES: `node` is a w:tc element of the tree whose context `part` holds (and of the
    // document it names, for the writers).
    Cell(PartRef part, pugi::xml_node node) : part_(part), node_(node) {}

    pugi::xml_node node() const { return node_; }
    PartRef part() const { return part_; }
    // The namespace context of the element's tree, for reading and changing node()'s markup.
    xml::Namespaces& names() const { return *part_.names; }

    // The cell's own paragraphs, those inside the block-level content controls and custom XML
    // elements in it included (part_ref.h; not those of tables nested in it), in order.
    std::vector<Paragraph> paragraphs() const;
    // The paragraphs' plain texts joined with "\n".
    std::string text() const;
    // The cell's content (InlineContent::of_cell): text() with the cell's other blocks and
    // everything in its paragraphs that is not text anchored in it, to be changed and written
    // back with write().
    InlineContent content() const;
    // Writes `content` in place of everything the cell holds but its w:tcPr
    // (InlineContent::write_cell); no anchor splits an occurrence of `keep_whole`.
    void write(InlineContent& content, std::string_view keep_whole = "");
    // Removes all content but w:tcPr and puts in one paragraph holding one run with `text`
    // (a "\n" becoming a line break inside that run). Throws like Run::set_text, changing
    // nothing.
    void set_text(std::string_view text);

    // w:tcPr/w:vAlign; nullopt when unset.
    std::optional<VerticalAlignment> vertical_alignment() const;
    void set_vertical_alignment(VerticalAlignment value);

    // w:tcPr/w:tcW of type "dxa"; nullopt when unset or of another type.
    std::optional<Length> width() const;
    // Writes w:tcW in twips (type "dxa"). A cell spanning one grid column also sets that grid
    // column's width (w:gridCol), which LibreOffice lays the table out by; merged cells leave
    // the grid alone.
    void set_width(Length width);

    // Grid columns the cell spans (w:gridSpan, 1 when absent).
    int grid_span() const;

    // Merges this cell with `other`, a cell of the same row, and every cell between them, as
    // Word's "Merge Cells" does: the leftmost cell stays, spanning all their grid columns
    // (w:gridSpan); the others' content is moved into it, in order, except cells holding only
    // one empty paragraph (and a trailing empty paragraph of the kept cell is dropped before
    // content is moved in); widths add up when all are set. Merging a cell with itself returns
    // it unchanged. Throws DocweaveError when `other` lies in another row or either cell is
    // part of a vertical merge. Returns the merged cell.
    Cell merge(const Cell& other);

    bool operator==(const Cell& other) const { return node_ == other.node_; }

  private:
    pugi::xml_node properties();  // w:tcPr, created when absent

    PartRef part_;
    pugi::xml_node node_;
};

class Row {
  public:
    // REQUIRES: `node` is a w:tr element of the tree whose context `part` holds (and of the
    // document it names, for the writers).
    Row(PartRef part, pugi::xml_node node) : part_(part), node_(node) {}

    pugi::xml_node node() const { return node_; }
    PartRef part() const { return part_; }
    // The namespace context of the element's tree, for reading and changing node()'s markup.
    xml::Namespaces& names() const { return *part_.names; }

    // One cell per grid column the row's cells cover (see the top of this file).
    std::vector<Cell> cells() const;

    // w:trPr/w:trHeight/@w:val; nullopt when unset.
    std::optional<Length> height() const;
    // Writes w:trHeight with the value in twips and the rule.
    void set_height(Length height, HeightRule rule = HeightRule::at_least);

    bool operator==(const Row& other) const { return node_ == other.node_; }

  private:
    PartRef part_;
    pugi::xml_node node_;
};

class Table {
  public:
    // REQUIRES: `node` is a w:tbl element of the tree whose context `part` holds (and of the
    // document it names, for the writers).
    Table(PartRef part, pugi::xml_node node) : part_(part), node_(node) {}

    pugi::xml_node node() const { return node_; }
    PartRef part() const { return part_; }
    // The namespace context of the element's tree, for reading and changing node()'s markup.
    xml::Namespaces& names() const { return *part_.names; }

    // The table's own rows, in order.
    std::vector<Row> rows() const;
    // Number of grid columns (w:tblGrid/w:gridCol).
    std::size_t column_count() const;
    // The cell at grid position (row, column). Throws DocweaveError naming the position and
    // the table's size when the row does not exist or has no cell at that column.
    Cell cell(std::size_t row, std::size_t column) const;

    // The style's id from w:tblPr/w:tblStyle; nullopt when the table has none.
    std::optional<std::string> style_id() const;
    // Sets the table style whose name (w:name, as Word lists it, e.g. "Table Grid") is
    // `style_name`. Throws DocweaveError when the document has no table style of that name;
    // the table is then unchanged.
    void set_style(std::string_view style_name);

    bool operator==(const Table& other) const { return node_ == other.node_; }

  private:
    PartRef part_;
    pugi::xml_node node_;
};

}  // namespace docweave::wordml
