// The table cells of a receipt template as filling meets them: for each cell of the body's own
// tables, the width its text may take and the lines of text it holds. Filling rewrites a cell
// that holds a placeholder as one run in one size (receipt_fills.h), so the size that keeps the
// cell readable is chosen from these lines with the placeholders put in.
//
// The width is the cell's grid columns (w:tblGrid/w:gridCol, the widths LibreOffice lays a
// fixed table out by), or its w:tcW when that is narrower, less its left and right margins:
// the cell's w:tcMar, else the table's w:tblCellMar, else kDefaultCellMargin. Margins given in
// another unit than twips (w:type other than "dxa") count as kDefaultCellMargin too.
//
// A cell's lines are its paragraphs' texts (and the parts of a paragraph a line break
// separates): each is laid out on a line of its own, so the widest line decides the size.
#pragma once

#include <string>
#include <vector>

#include "Docweave/document.h"
#include "Docweave/wordml/length.h"

namespace kestrune::receipt {

// Word's own cell margin when neither the cell nor the table states one: 0.08 inch, a little
// more than the 108 twips (0.075 inch) of the "Normal Table" style, so a template that states
// nothing is measured narrower, never wider.
inline constexpr docweave::wordml::Length kDefaultCellMargin = docweave::wordml::Length::twips(115);

struct TemplateCell {
    double width_pt = 0;             // what the text may take, margins excluded (0 or more)
    std::vector<std::string> lines;  // the cell's lines of text, in order
};

// The cells of the body's own tables (over `document`'s fill scope, as filling reads them; not
// nested tables, which filling leaves alone) that hold any text, in document order. A cell that
// continues a vertical merge holds no text of its own and is left out.
// REQUIRES: `document` has a template open (run_version).
std::vector<TemplateCell> template_cells(docweave::Docweave::Document& document);

}  // namespace kestrune::receipt
