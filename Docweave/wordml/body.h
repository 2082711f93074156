// The document body (w:body): the main story (its own paragraphs and tables, story.h), and
// appending at its end.
//
// "Own" means children of w:body, looked for through the block-level content controls and
// custom XML elements around them (story.h): paragraphs inside tables, text boxes, headers and
// footers are not listed. Appending puts new content before the body's final section
// properties (w:sectPr), where Word expects the last block to be.
#pragma once

#include <cstddef>
#include <vector>

#include <pugixml.hpp>

#include "Docweave/wordml/paragraph.h"
#include "Docweave/wordml/story.h"
#include "Docweave/wordml/table.h"

namespace docweave::wordml {

class Body : public Story {
  public:
    Body(PartRef part, pugi::xml_node node) : Story(part, node) {}

    // Appends an empty paragraph.
    Paragraph add_paragraph();
    // Appends a table of `rows` by `columns` empty cells (each one empty paragraph), with no
    // style, its columns sharing the text width of the last section equally (widths in w:tcW and
    // w:gridCol). REQUIRES: rows >= 1 and columns >= 1; throws DocweaveError otherwise.
    Table add_table(std::size_t rows, std::size_t columns);
    // Appends a paragraph holding one run with a page break; returns that paragraph.
    Paragraph add_page_break();

  private:
    pugi::xml_node append_block(std::string_view local);  // before w:sectPr
};

}  // namespace docweave::wordml
