// Copying and removing whole blocks (table rows, tables, paragraphs) so that what is left is
// still a document Word and LibreOffice open as the template's author meant it: vertical merges
// keep a start, sections keep their properties, page breaks stay, a cell still ends with a
// paragraph and two tables never become neighbours (Word would join them into one).
//
// Every function takes the part the nodes live in (part_ref.h) and records its change there.
// Thread rule: like the handles, one thread at a time per document.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Docweave/wordml/part_ref.h"

namespace docweave::wordml {

// The elements named {w}local below `root` at any depth (tables nested in cells included), in
// document order, not those inside text boxes (w:txbxContent: a story of its own) nor inside
// tracked deletions.
std::vector<pugi::xml_node> blocks_below(const xml::Namespaces& names, pugi::xml_node root,
                                         std::string_view local);

// The row's own cells (w:tc children, through the wrappers around cells), in order; a cell that
// continues a vertical merge is its own, not the one starting the merge.
std::vector<pugi::xml_node> own_cells(const xml::Namespaces& names, pugi::xml_node row);

// The table (w:tbl) holding the row, through the wrappers around rows.
pugi::xml_node table_of_row(const xml::Namespaces& names, pugi::xml_node row);

// Puts a copy of `rows` (rows of one table, in order) in front of rows.front(), in its parent,
// and returns the copies in order. Drawings in the copies get ids of their own (wp:docPr) and
// bookmarks are left out of them, so no id or bookmark name stands twice in the part.
std::vector<pugi::xml_node> copy_rows_before(PartRef part, std::span<const pugi::xml_node> rows);

// Removes `rows` (consecutive rows of one table, in order). A cell of the row after them that
// continued a vertical merge started in them starts that merge instead, so it does not hang on
// the row above. A table left without rows is removed (remove_table).
void remove_rows(PartRef part, std::span<const pugi::xml_node> rows);

// Removes the table; a cell it leaves without a closing paragraph, or a text box, header, footer
// or note it leaves empty, gets an empty paragraph.
void remove_table(PartRef part, pugi::xml_node table);

// Removes the paragraph, keeping what it held for the layout around it:
// - section properties (w:pPr/w:sectPr) move to the paragraph right before it; when the block
//   before is no paragraph, or already ends a section, the paragraph stays, emptied (its text
//   and runs gone, its properties kept), so no section is lost or merged into another;
// - page breaks (w:br of type page) in it go to the end of the paragraph right before it, or
//   stay in the emptied paragraph where there is none;
// - a paragraph between two tables stays, emptied, since the tables would otherwise be joined;
// - a cell it leaves without a closing paragraph, or a text box, header, footer or note it
//   leaves empty, gets an empty paragraph.
void remove_paragraph(PartRef part, pugi::xml_node paragraph);

// Removes every occurrence of `text` from the text (w:t) of the runs a reader sees in the
// paragraph, also where it is split over several runs; the runs keep their properties, and the
// rest of the text stays as it was. Returns whether anything was removed. REQUIRES: `text` is
// not empty.
bool erase_text(PartRef part, pugi::xml_node paragraph, std::string_view text);

}  // namespace docweave::wordml
