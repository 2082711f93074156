// Tables: cells over the grid, merges, sizes, styles, appending at the end of the body.
#include <gtest/gtest.h>

#include "Docweave/package/error.h"
#include "Docweave/wordml/word_document.h"
#include "Docweave/wordml/xml_names.h"
#include "docx_fixture.h"

namespace {

using namespace docweave::wordml;
using docweave::DocweaveError;
using docweave::testing::document_xml;

// Opens a document made from body markup; `parts` adds package parts keyed by path, such as
// word/styles.xml.
struct Fixture : docweave::testing::OpenedDocx {
    explicit Fixture(const std::string& body, const std::map<std::string, std::string>& parts = {})
        : OpenedDocx(document_xml(body), parts) {}
    // Looks the first table up anew on each call. Handles from separate calls work on the same
    // XML, which the merge tests rely on.
    Table table() { return document.body().tables().at(0); }
};

std::string markup(pugi::xml_node node) {
    return xml::to_string(node);
}

// Builds a cell of one paragraph with one run. Without properties no w:tcPr is written at all,
// which matters where a test compares exact markup. The text goes in unescaped, so it must not
// hold & or <.
std::string cell(const std::string& text, const std::string& properties = "") {
    return "<w:tc>" + (properties.empty() ? "" : "<w:tcPr>" + properties + "</w:tcPr>") +
           "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
}

// Row 0: "wide" spans columns 0-1, "tall" starts a vertical merge in column 2.
// Row 1: "a", "b", then the continuation of "tall".
// Row 2: one grid column left empty (gridBefore), "c", "d".
const std::string kMergedTable =
    "<w:tbl><w:tblGrid><w:gridCol w:w='1000'/><w:gridCol w:w='1000'/><w:gridCol w:w='1000'/>"
    "</w:tblGrid><w:tr>" +
    cell("wide", "<w:gridSpan w:val='2'/>") + cell("tall", "<w:vMerge w:val='restart'/>") +
    "</w:tr><w:tr>" + cell("a") + cell("b") +
    "<w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr>"
    "<w:tr><w:trPr><w:gridBefore w:val='1'/></w:trPr>" +
    cell("c") + cell("d") + "</w:tr></w:tbl>";

// The table has three grid columns, but a row may list fewer cells. "wide" has a gridSpan of 2 and
// is listed twice, the continuation in row 1 reads as "tall", and the column skipped by gridBefore
// in row 2 gets no entry, so that row lists two.
TEST(Table, CellsAreListedOncePerGridColumnTheyCover) {
    Fixture f(kMergedTable);
    auto table = f.table();
    EXPECT_EQ(table.column_count(), 3u);
    const auto rows = table.rows();
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> texts;
    for (const auto& row : rows) {
        std::string line;
        for (const auto& c : row.cells()) {
            line += c.text() + "|";
        }
        texts.push_back(line);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"wide|wide|tall|", "a|b|tall|", "c|d|"}));
    // Positions covered by one merged cell give equal cells: (0, 1) is the second half of "wide",
    // and (1, 2) leads back to the cell that starts the vertical merge.
    EXPECT_EQ(table.cell(0, 0), table.cell(0, 1));
    EXPECT_EQ(table.cell(1, 2), table.cell(0, 2));
    EXPECT_EQ(table.cell(2, 0).text(), "c");  // the row's first listed cell
}

TEST(Table, CellOutsideTheTableIsAClearError) {
    Fixture f(kMergedTable);
    try {
        f.table().cell(3, 0);
        // Without this the test would pass when nothing is thrown.
        FAIL();
    } catch (const DocweaveError& error) {
        EXPECT_STREQ(error.what(), "table cell (3, 0): the table has only 3 rows");
    }
    // The grid has a column 2, but row 2 lists just "c" and "d", so index 2 is past its end. The
    // index counts listed cells, not grid columns.
    EXPECT_THROW(f.table().cell(2, 2), DocweaveError);
}

TEST(Cell, TextJoinsParagraphsAndSetTextLeavesOneRun) {
    Fixture f(
        "<w:tbl><w:tr><w:tc><w:tcPr><w:vAlign w:val='top'/></w:tcPr><w:p><w:r><w:t>x"
        "</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>y</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
    auto c = f.table().cell(0, 0);
    // The empty middle paragraph still counts: "x", "" and "y" joined by line feeds give two in a
    // row.
    EXPECT_EQ(c.text(), "x\n\ny");
    c.set_text("摘要：\nline");
    // The cell's properties survive, and three paragraphs become one. The line feed turns into a
    // w:br inside the single run, which text() reads back as a line feed.
    EXPECT_EQ(markup(c.node()),
              "<w:tc><w:tcPr><w:vAlign w:val=\"top\"/></w:tcPr><w:p><w:r><w:t>摘要：</w:t>"
              "<w:br/><w:t>line</w:t></w:r></w:p></w:tc>");
    EXPECT_EQ(c.text(), "摘要：\nline");
    ASSERT_EQ(c.paragraphs().size(), 1u);
}

TEST(Cell, MergeKeepsContentAsWordDoes) {
    Fixture f(
        "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>"
        "<w:tr>" +
        cell("A", "<w:tcW w:w='100' w:type='dxa'/>") +
        "<w:tc><w:tcPr><w:tcW w:w='200' w:type='dxa'/></w:tcPr><w:p/></w:tc>" +
        cell("C", "<w:tcW w:w='300' w:type='dxa'/><w:vAlign w:val='center'/>") + cell("D") +
        "</w:tr></w:tbl>");
    auto table = f.table();
    // Called from the right-hand cell on purpose: the order of the two does not matter, and the
    // leftmost cell, "A", is the one that stays.
    auto merged = table.cell(0, 2).merge(table.cell(0, 0));
    EXPECT_EQ(merged.grid_span(), 3);
    // The widths add up, 100 + 200 + 300 = 600. The empty middle cell leaves no blank paragraph
    // between "A" and "C", and the vAlign of "C" goes with its cell.
    EXPECT_EQ(markup(merged.node()),
              "<w:tc><w:tcPr><w:tcW w:w=\"600\" w:type=\"dxa\"/><w:gridSpan w:val=\"3\"/>"
              "</w:tcPr><w:p><w:r><w:t>A</w:t></w:r></w:p><w:p><w:r><w:t>C</w:t></w:r></w:p>"
              "</w:tc>");
    const auto cells = table.rows()[0].cells();
    // Still four entries for four grid columns: the merged cell three times, then "D".
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], merged);
    EXPECT_EQ(cells[2], merged);
    EXPECT_EQ(cells[3].text(), "D");
    // Merging the merged cell again with the next one widens it.
    EXPECT_EQ(merged.merge(cells[3]).grid_span(), 4);
}

TEST(Cell, MergeIntoAnEmptyCellTakesTheOthersContent) {
    Fixture f("<w:tbl><w:tr><w:tc><w:p/></w:tc>" + cell("B") + "</w:tr></w:tbl>");
    auto merged = f.table().cell(0, 0).merge(f.table().cell(0, 1));
    // The empty paragraph gives way to the one from "B" instead of standing before it. Neither
    // cell had a width, so no w:tcW is made up.
    EXPECT_EQ(markup(merged.node()),
              "<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r><w:t>B</w:t></w:r>"
              "</w:p></w:tc>");
}

TEST(Cell, MergeAcrossRowsOrVerticalMergesIsRefused) {
    Fixture f(kMergedTable);
    auto table = f.table();
    // Compared again at the end: a refused merge must leave the table as it was, so the checks
    // have to come before the first change.
    const std::string before = markup(table.node());
    EXPECT_THROW(table.cell(1, 0).merge(table.cell(2, 0)), DocweaveError);
    // These two look like neighbours in row 1, but (1, 2) is the cell "tall", which is part of a
    // vertical merge.
    EXPECT_THROW(table.cell(1, 1).merge(table.cell(1, 2)), DocweaveError);
    EXPECT_EQ(markup(table.node()), before);
}

TEST(Cell, SizesAndAlignment) {
    Fixture f(
        "<w:tbl><w:tblGrid><w:gridCol w:w='1'/><w:gridCol w:w='2'/><w:gridCol w:w='3'/>"
        "</w:tblGrid><w:tr><w:tblPrEx/>" +
        cell("a", "<w:gridSpan w:val='2'/>") + cell("b", "<w:shd w:fill='FF0000'/>") +
        "</w:tr></w:tbl>");
    auto table = f.table();
    auto row = table.rows()[0];
    // A twip is 1/1440 inch, so 0.8 cm is 0.8 / 2.54 x 1440 = 453.5, rounded to 454.
    row.set_height(Length::cm(0.8));
    EXPECT_EQ(row.height(), Length::twips(454));
    // Column 2 is the second w:tc, as the first covers columns 0 and 1. It spans one column, so
    // its w:gridCol changes from 3 to 1134 along with its own w:tcW.
    table.cell(0, 2).set_width(Length::cm(2));
    table.cell(0, 0).set_width(Length::cm(12.2));  // spans two columns: grid untouched
    table.cell(0, 2).set_vertical_alignment(VerticalAlignment::center);
    EXPECT_EQ(table.cell(0, 2).width(), Length::twips(1134));
    EXPECT_EQ(table.cell(0, 2).vertical_alignment(), VerticalAlignment::center);
    // Order counts here, since the WordprocessingML schema fixes the sequence of children: w:trPr
    // goes after w:tblPrEx, w:tcW before w:gridSpan, and w:vAlign after w:shd. Appending new
    // elements at the end would break it.
    EXPECT_EQ(markup(table.node()),
              "<w:tbl><w:tblGrid><w:gridCol w:w=\"1\"/><w:gridCol w:w=\"2\"/>"
              "<w:gridCol w:w=\"1134\"/></w:tblGrid><w:tr><w:tblPrEx/><w:trPr>"
              "<w:trHeight w:val=\"454\" w:hRule=\"atLeast\"/></w:trPr><w:tc><w:tcPr>"
              "<w:tcW w:w=\"6917\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r>"
              "<w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:tcW w:w=\"1134\" w:type=\"dxa\"/>"
              "<w:shd w:fill=\"FF0000\"/><w:vAlign w:val=\"center\"/></w:tcPr><w:p><w:r>"
              "<w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
}

TEST(Body, AddTableAppendsBeforeTheSectionPropertiesWithEqualColumns) {
    Fixture f(
        "<w:p/><w:sectPr><w:pgSz w:w='11906' w:h='16838'/><w:pgMar w:left='1800' "
        "w:right='1800' w:top='1440' w:bottom='1440'/></w:sectPr>");
    auto body = f.document.body();
    // The columns share the text width of the section: 11906 - 1800 - 1800 = 8306 twips, so 4153
    // for each of the two.
    auto table = body.add_table(1, 2);
    body.add_page_break();
    // w:sectPr has to stay the last child of the body, so both the table and the page break's
    // paragraph go in before it, in the order of the calls.
    EXPECT_EQ(markup(body.node()),
              "<w:body><w:p/><w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>"
              "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\" "
              "w:lastColumn=\"0\" w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>"
              "<w:gridCol w:w=\"4153\"/><w:gridCol w:w=\"4153\"/></w:tblGrid><w:tr><w:tc>"
              "<w:tcPr><w:tcW w:w=\"4153\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc><w:tc><w:tcPr>"
              "<w:tcW w:w=\"4153\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl><w:p>"
              "<w:r><w:br w:type=\"page\"/></w:r></w:p><w:sectPr><w:pgSz w:w=\"11906\" "
              "w:h=\"16838\"/><w:pgMar w:left=\"1800\" w:right=\"1800\" w:top=\"1440\" "
              "w:bottom=\"1440\"/></w:sectPr></w:body>");
    EXPECT_EQ(body.tables().size(), 1u);
    EXPECT_EQ(table.cell(0, 1).text(), "");
    // A table needs at least one row; zero is refused.
    EXPECT_THROW(body.add_table(0, 3), DocweaveError);
}

TEST(Table, StyleByNameOrAClearError) {
    Fixture with_style("", {{"word/styles.xml", docweave::testing::styles_with_table_grid()}});
    auto table = with_style.document.body().add_table(2, 2);
    table.set_style("Table Grid");
    // The caller gives the style's name, while the markup stores its id, without the space.
    EXPECT_EQ(table.style_id(), "TableGrid");
    // The style goes in as the first child of w:tblPr, ahead of the properties add_table wrote.
    EXPECT_EQ(markup(table.node().first_child().first_child()),
              "<w:tblStyle w:val=\"TableGrid\"/>");
    EXPECT_THROW(table.set_style("Normal"), DocweaveError);  // a paragraph style

    // No styles part is passed here, so the name cannot be found.
    Fixture without("");
    auto plain = without.document.body().add_table(1, 1);
    try {
        plain.set_style("Table Grid");
        FAIL();
    } catch (const DocweaveError& error) {
        EXPECT_STREQ(error.what(), "the document has no table style named \"Table Grid\"");
    }
    // The failed call must not leave a reference to a style that does not exist.
    EXPECT_EQ(plain.style_id(), std::nullopt);
}

}  // namespace
