// The widths of a template's cells as filling measures them: table markup in, widths and lines
// out. A twip is a twentieth of a point.
#include "host/receipt/template_cells.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/docweave.h"
#include "Docweave/tests/docx_fixture.h"

namespace kestrune::receipt {
namespace {

using ::testing::ElementsAre;

// The cells of a document whose body is `body`.
std::vector<TemplateCell> cells_of(const std::string& body) {
    // Declared before the document so that it is destroyed after it. The cells are measured before
    // either goes away.
    docweave::testing::ScratchFolder folder;
    docweave::testing::write_docx(folder / "t.docx", docweave::testing::document_xml(body));
    docweave::Docweave::Document document;
    // The file is registered under "t" first, and then that same version is run.
    document.set_word_version_path("t", (folder / "t.docx").string());
    document.run_version("t", folder.path().string() + "/");
    return template_cells(document);
}

// Both arguments go into the markup unescaped: `properties` must be well-formed XML, and `text`
// must not hold characters such as & or <.
std::string cell(const std::string& properties, const std::string& text) {
    return "<w:tc><w:tcPr>" + properties + "</w:tcPr><w:p><w:r><w:t>" + text +
           "</w:t></w:r></w:p></w:tc>";
}

// `rows` must be complete w:tr elements, as nothing is wrapped around them here.
std::string table(const std::string& properties, const std::string& grid, const std::string& rows) {
    return "<w:tbl><w:tblPr>" + properties + "</w:tblPr><w:tblGrid>" + grid + "</w:tblGrid>" +
           rows + "</w:tbl>";
}

// Two columns of 100 pt and 50 pt. The different widths show which column a cell was matched to.
constexpr const char* kGrid = R"(<w:gridCol w:w="2000"/><w:gridCol w:w="1000"/>)";
// Together the margins take 160 twips, or 8 pt, which is the 160 in the expected widths below.
constexpr const char* kTableMargins =
    R"(<w:tblCellMar><w:left w:w="100" w:type="dxa"/><w:right w:w="60" w:type="dxa"/></w:tblCellMar>)";

struct WidthCase {
    const char* what;
    std::string body;
    double width_pt;  // of the first cell
};

TEST(TemplateCells, WidthIsTheGridOrTheNarrowerCellWidthLessTheMargins) {
    const std::vector<WidthCase> cases = {
        {"the table's margins", table(kTableMargins, kGrid, "<w:tr>" + cell("", "a") + "</w:tr>"),
         (2000 - 160) / 20.0},
        {"the cell's margins over the table's",
         table(
             kTableMargins, kGrid,
             "<w:tr>" +
                 cell(
                     R"(<w:tcMar><w:left w:w="0" w:type="dxa"/><w:end w:w="20" w:type="dxa"/></w:tcMar>)",
                     "a") +
                 "</w:tr>"),
         (2000 - 20) / 20.0},
        {"no margins stated", table("", kGrid, "<w:tr>" + cell("", "a") + "</w:tr>"),
         (2000 - 2 * 115) / 20.0},
        {"a margin in another unit counts as none stated",
         table(
             R"(<w:tblCellMar><w:left w:w="5" w:type="pct"/><w:right w:w="60" w:type="dxa"/></w:tblCellMar>)",
             kGrid, "<w:tr>" + cell("", "a") + "</w:tr>"),
         (2000 - 115 - 60) / 20.0},
        {"a span adds its grid columns",
         table(kTableMargins, kGrid,
               "<w:tr>" + cell(R"(<w:gridSpan w:val="2"/>)", "a") + "</w:tr>"),
         (3000 - 160) / 20.0},
        {"a narrower w:tcW wins",
         table(kTableMargins, kGrid,
               "<w:tr>" + cell(R"(<w:tcW w:w="1500" w:type="dxa"/>)", "a") + "</w:tr>"),
         (1500 - 160) / 20.0},
        {"a wider w:tcW does not",
         table(kTableMargins, kGrid,
               "<w:tr>" + cell(R"(<w:tcW w:w="5000" w:type="dxa"/>)", "a") + "</w:tr>"),
         (2000 - 160) / 20.0},
        {"w:gridBefore moves the cell to the next column",
         table(kTableMargins, kGrid,
               R"(<w:tr><w:trPr><w:gridBefore w:val="1"/></w:trPr>)" + cell("", "a") + "</w:tr>"),
         (1000 - 160) / 20.0},
        {"margins wider than the cell leave no width",
         table(
             R"(<w:tblCellMar><w:left w:w="900" w:type="dxa"/><w:right w:w="900" w:type="dxa"/></w:tblCellMar>)",
             kGrid, "<w:tr>" + cell("", "x") + cell("", "a") + "</w:tr>"),
         (2000 - 1800) / 20.0},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TemplateCell> cells = cells_of(c.body);
        // Stops the test before cells[0] is read from an empty vector; the trace above tells which
        // case it was.
        ASSERT_FALSE(cells.empty());
        EXPECT_DOUBLE_EQ(cells[0].width_pt, c.width_pt);
    }
    // The second cell of the last case: 1000 twips, less 1800 of margins.
    EXPECT_EQ(cells_of(cases.back().body)[1].width_pt, 0);
}

// The empty first cell is missing from the result but still takes up its grid column. The
// remaining cell is therefore measured against the second column: (1000 - 160) / 20 = 42 pt.
TEST(TemplateCells, LinesAreTheCellsParagraphsAndEmptyCellsAreLeftOut) {
    const std::string two_paragraphs =
        "<w:tc><w:p><w:r><w:t>營業人：{{賣方名稱}}</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>電話：{{賣方電話}}</w:t></w:r></w:p></w:tc>";
    const std::vector<TemplateCell> cells = cells_of(
        table(kTableMargins, kGrid, "<w:tr><w:tc><w:p/></w:tc>" + two_paragraphs + "</w:tr>"));
    // Must hold before cells[0] is used, so it is an ASSERT and ends the test on failure.
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_THAT(cells[0].lines, ElementsAre("營業人：{{賣方名稱}}", "電話：{{賣方電話}}"));
    EXPECT_DOUBLE_EQ(cells[0].width_pt, (1000 - 160) / 20.0);
}

}  // namespace
}  // namespace kestrune::receipt
