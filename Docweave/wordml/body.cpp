/*
 * Adds paragraphs, tables and page breaks at the end of a document's body. New blocks go in
 * through append_block, which records the change and keeps the body's section properties last. The
 * same properties give the text width that add_table divides among its columns. The handles
 * returned point at the nodes just made, so callers fill them in place.
 */
#include "Docweave/wordml/body.h"

#include "Docweave/package/error.h"
#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/measure.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

namespace {

// 12240 twips of page width less two margins of 1440.
constexpr long long kDefaultTextWidthTwips = 9360;  // Letter minus one-inch margins

// Text width of the body's last section: page width minus left and right margins.
long long text_width_twips(const xml::Namespaces& names, pugi::xml_node body) {
    const auto section = xml::child(names, body, xml::kW, "sectPr");
    const auto page = xml::child(names, section, xml::kW, "pgSz");
    const auto margins = xml::child(names, section, xml::kW, "pgMar");
    const auto width = parse_whole(xml::attribute_value(names, page, xml::kW, "w"));
    const auto left = parse_whole(xml::attribute_value(names, margins, xml::kW, "left"));
    const auto right = parse_whole(xml::attribute_value(names, margins, xml::kW, "right"));
    // One missing or unreadable measure is enough for the default, as are margins that leave no
    // room. A page of 11906 with margins of 1800 gives 8306.
    if (!width || !left || !right || *width - *left - *right <= 0) {
        return kDefaultTextWidthTwips;
    }
    return *width - *left - *right;
}

}  // namespace

pugi::xml_node Body::append_block(std::string_view local) {
    part_.parts->mark_changed(node_);
    pugi::xml_node last;
    // Passes over trailing nodes that are not elements, which would otherwise hide the section
    // properties. In an empty body the result stays null and the block is simply appended.
    for (auto node = node_.last_child(); node; node = node.previous_sibling()) {
        if (node.type() == pugi::node_element) {
            last = node;
            break;
        }
    }
    if (xml::is(names(), last, xml::kW, "sectPr")) {
        return xml::insert_before(names(), node_, last, xml::kW, local);
    }
    return xml::append(names(), node_, xml::kW, local);
}

Paragraph Body::add_paragraph() {
    return Paragraph(part_, append_block("p"));
}

Table Body::add_table(std::size_t rows, std::size_t columns) {
    // Checked before the tree is touched, so a refused table leaves the body unchanged; it also
    // keeps the division below from dividing by zero.
    if (rows < 1 || columns < 1) {
        throw DocweaveError("add_table: a table needs at least one row and one column (asked " +
                            std::to_string(rows) + " by " + std::to_string(columns) + ")");
    }
    // The division rounds down: 9360 over 7 columns gives 1337 each, and the last twip is left
    // over.
    const std::string column_width =
        std::to_string(text_width_twips(names(), node_) / static_cast<long long>(columns));
    auto table = append_block("tbl");
    auto properties = xml::append(names(), table, xml::kW, "tblPr");
    auto width = xml::append(names(), properties, xml::kW, "tblW");
    xml::set_attribute(names(), width, xml::kW, "w", "0");
    xml::set_attribute(names(), width, xml::kW, "type", "auto");
    auto look = xml::append(names(), properties, xml::kW, "tblLook");
    // The first value packs the six switches after it into one hexadecimal mask, so they must
    // change together: 04A0 is 0020 for the first row, 0080 for the first column and 0400 for no
    // vertical bands.
    for (auto [name, value] : {std::pair{"val", "04A0"},
                               {"firstRow", "1"},
                               {"lastRow", "0"},
                               {"firstColumn", "1"},
                               {"lastColumn", "0"},
                               {"noHBand", "0"},
                               {"noVBand", "1"}}) {
        xml::set_attribute(names(), look, xml::kW, name, value);
    }
    // The format wants the grid after the table properties and before the first row, one w:gridCol
    // per column.
    auto grid = xml::append(names(), table, xml::kW, "tblGrid");
    for (std::size_t c = 0; c < columns; ++c) {
        xml::set_attribute(names(), xml::append(names(), grid, xml::kW, "gridCol"), xml::kW, "w",
                           column_width);
    }
    for (std::size_t r = 0; r < rows; ++r) {
        auto row = xml::append(names(), table, xml::kW, "tr");
        for (std::size_t c = 0; c < columns; ++c) {
            auto cell = xml::append(names(), row, xml::kW, "tc");
            auto cell_width =
                xml::append(names(), xml::append(names(), cell, xml::kW, "tcPr"), xml::kW, "tcW");
            xml::set_attribute(names(), cell_width, xml::kW, "w", column_width);
            xml::set_attribute(names(), cell_width, xml::kW, "type", "dxa");
            // A cell without a paragraph is not valid, so even an empty one gets it, after its
            // properties.
            xml::append(names(), cell, xml::kW, "p");
        }
    }
    return Table(part_, table);
}

Paragraph Body::add_page_break() {
    auto paragraph = add_paragraph();
    paragraph.add_run().add_break(BreakType::page);
    return paragraph;
}

}  // namespace docweave::wordml
