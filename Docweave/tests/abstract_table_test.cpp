// Document::_add_table: the fixed patent-abstract table, checked on the saved markup, and on
// the PDF LibreOffice renders of a document with two of them.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "Docweave/docweave.h"
#include "table_output_support.h"

namespace docweave {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::stdout_of;

// The templates' body: one paragraph, then the section properties (A4, 2 cm margins: a text
// width of 9638 twips, which a new 3-column table shares as 3212 per column).
const std::string kTemplateParagraph = "<w:p><w:r><w:t>專利摘要彙編</w:t></w:r></w:p>";
const std::string kSection =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
    "w:bottom=\"1134\" w:left=\"1134\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
    "</w:sectPr>";
const std::string kPageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
const std::string kGridStyle = "<w:tblStyle w:val=\"TableGrid\"/>";

// Cell properties: the width in twips (2 cm = 1134, 12.2 cm = 6917), a span, centred.
std::string cell_properties(int twips, int span = 1) {
    return "<w:tcPr><w:tcW w:w=\"" + std::to_string(twips) + "\" w:type=\"dxa\"/>" +
           (span > 1 ? "<w:gridSpan w:val=\"" + std::to_string(span) + "\"/>" : "") +
           "<w:vAlign w:val=\"center\"/></w:tcPr>";
}
std::string text_cell(int twips, const std::string& text) {
    return "<w:tc>" + cell_properties(twips) + "<w:p><w:r><w:t>" + text +
           "</w:t></w:r></w:p></w:tc>";
}
// Row properties: the height in twips (0.8 cm = 454, 8 cm = 4535, 10 cm = 5669), at least.
std::string row_properties(int twips) {
    return "<w:trPr><w:trHeight w:val=\"" + std::to_string(twips) +
           "\" w:hRule=\"atLeast\"/></w:trPr>";
}

// The table _add_table({.abstract = "一種收據列印方法。", .PAPN = "TW I123456", .title = "收據"})
// appends: the merged abstract cell keeps the last width set on it (2 cm), the picture cell,
// merged after the widths were set, their sum (16.2 cm).
std::string default_table(const std::string& style) {
    return "<w:tbl><w:tblPr>" + style +
           "<w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblLook w:val=\"04A0\" w:firstRow=\"1\" "
           "w:lastRow=\"0\" w:firstColumn=\"1\" w:lastColumn=\"0\" w:noHBand=\"0\" "
           "w:noVBand=\"1\"/></w:tblPr>"
           "<w:tblGrid><w:gridCol w:w=\"1134\"/><w:gridCol w:w=\"6917\"/>"
           "<w:gridCol w:w=\"1134\"/></w:tblGrid>"
           "<w:tr>" +
           row_properties(454) + text_cell(1134, "專利編號") + text_cell(6917, "專利名稱") +
           text_cell(1134, "關聯性") +
           "</w:tr>"
           "<w:tr>" +
           row_properties(454) + text_cell(1134, "TW I123456") + text_cell(6917, "收據") +
           "<w:tc>" + cell_properties(1134) +
           "<w:p><w:r/></w:p></w:tc></w:tr>"
           "<w:tr>" +
           row_properties(4535) + "<w:tc>" + cell_properties(1134, 3) +
           "<w:p><w:r><w:t>摘要：</w:t><w:br/><w:t>一種收據列印方法。</w:t></w:r></w:p></w:tc></"
           "w:tr>"
           "<w:tr>" +
           row_properties(5669) + "<w:tc>" + cell_properties(9185, 3) +
           "<w:p/></w:tc></w:tr></w:tbl>";
}

const AbstractTable kReceiptPatent = {
    .abstract = "一種收據列印方法。", .PAPN = "TW I123456", .title = "收據"};

class AbstractTableTest : public ::testing::Test {
  protected:
    void open(const fs::path& template_file) {
        document.set_word_version_path("專利", template_file.string());
        document.run_version("專利", folder.path().string() + "/");
    }
    // Adds the table, returning what it printed.
    std::string add(const AbstractTable& table) {
        return stdout_of([&] { document._add_table(table); });
    }
    // Saves the document and returns the saved body's markup.
    std::string saved_body() {
        const auto file = folder.path() / "saved.docx";
        document.doc->save(file);
        return testing::saved_body_xml(file);
    }
    // The saved body as a tree (pugixml reads the prefixed names as they stand).
    pugi::xml_document saved_tree() {
        pugi::xml_document tree;
        EXPECT_TRUE(tree.load_string(saved_body().c_str()));
        return tree;
    }
    static std::string markup(pugi::xml_node node) {
        std::ostringstream out;
        node.print(out, "", pugi::format_raw);
        return out.str();
    }

    ScratchFolder folder;
    Docweave::Document document;
};

TEST_F(AbstractTableTest, AppendsTheFixedTableThenAPageBreak) {
    open(testing::grid_template());
    EXPECT_EQ(add(kReceiptPatent), "");
    EXPECT_EQ(saved_body(), "<w:body>" + kTemplateParagraph + default_table(kGridStyle) +
                                kPageBreak + kSection + "</w:body>");
}

TEST_F(AbstractTableTest, WithoutTableGridStyleSaysSoAndBuildsTheRest) {
    open(testing::no_grid_template());
    EXPECT_EQ(add(kReceiptPatent), "無法設定格線\n");
    EXPECT_EQ(saved_body(), "<w:body>" + kTemplateParagraph + default_table("") + kPageBreak +
                                kSection + "</w:body>");
}

TEST_F(AbstractTableTest, TextsAreWrittenInTheirTextFormAndLineFeedsBreakLines) {
    open(testing::grid_template());
    add({.abstract = "第一項\n第二項", .PAPN = 12345, .title = 7.5});
    const auto tree = saved_tree();
    const auto rows = tree.select_nodes("//w:tbl/w:tr");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(markup(rows[1].node().select_node("w:tc[1]/w:p").node()),
              "<w:p><w:r><w:t>12345</w:t></w:r></w:p>");
    EXPECT_EQ(markup(rows[1].node().select_node("w:tc[2]/w:p").node()),
              "<w:p><w:r><w:t>7.5</w:t></w:r></w:p>");
    EXPECT_EQ(
        markup(rows[2].node().select_node("w:tc/w:p").node()),
        "<w:p><w:r><w:t>摘要：</w:t><w:br/><w:t>第一項</w:t><w:br/><w:t>第二項</w:t></w:r></w:p>");
}

TEST_F(AbstractTableTest, ExtraRowsAndColumnsGetOnlyTheCentringAndTheWidths) {
    open(testing::grid_template());
    add({.rows = 5, .cols = 4});  // a fourth column: 9638 / 4 = 2409 twips, never changed
    const auto tree = saved_tree();
    const auto rows = tree.select_nodes("//w:tbl/w:tr");
    ASSERT_EQ(rows.size(), 5u);
    const std::string empty = "<w:p/></w:tc>";
    EXPECT_EQ(markup(rows[4].node()), "<w:tr><w:tc>" + cell_properties(1134) + empty + "<w:tc>" +
                                          cell_properties(6917) + empty + "<w:tc>" +
                                          cell_properties(1134) + empty + "<w:tc>" +
                                          cell_properties(2409) + empty + "</w:tr>");
    EXPECT_EQ(markup(rows[0].node().select_node("w:tc[4]").node()),
              "<w:tc>" + cell_properties(2409) + empty);
    EXPECT_EQ(markup(tree.select_node("//w:tblGrid").node()),
              "<w:tblGrid><w:gridCol w:w=\"1134\"/><w:gridCol w:w=\"6917\"/><w:gridCol "
              "w:w=\"1134\"/><w:gridCol w:w=\"2409\"/></w:tblGrid>");
}

TEST_F(AbstractTableTest, TwoCallsGiveTwoTablesEachFollowedByItsPageBreak) {
    open(testing::grid_template());
    add({.PAPN = "一"});
    add({.PAPN = "二"});
    const auto tree = saved_tree();
    std::string blocks;
    for (auto node : tree.first_child().children()) {
        blocks += std::string(node.name()) + (markup(node) == kPageBreak ? "(break)" : "") + " ";
    }
    EXPECT_EQ(blocks, "w:p w:tbl w:p(break) w:tbl w:p(break) w:sectPr ");
}

struct PictureCase {
    int width, height;  // pixels
    long long cx, cy;   // the inserted size, EMU (16.4 cm = 5904000, 13 cm = 4680000)
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height;
}

class AbstractTablePictureTest : public AbstractTableTest,
                                 public ::testing::WithParamInterface<PictureCase> {};

TEST_P(AbstractTablePictureTest, FitsThePictureIntoTheBoxCentred) {
    const auto& c = GetParam();
    const auto picture = folder.path() / "圖.png";
    testing::write_png(picture, c.width, c.height);
    open(testing::grid_template());
    EXPECT_EQ(add({.image_path = picture.string()}), "");

    const auto tree = saved_tree();
    const auto paragraph = tree.select_node("//w:tbl/w:tr[4]/w:tc/w:p").node();
    EXPECT_EQ(markup(paragraph.child("w:pPr")), "<w:pPr><w:jc w:val=\"center\"/></w:pPr>");
    EXPECT_EQ(markup(paragraph.child("w:r")), "<w:r/>");  // the emptied cell's own run
    const auto extent = paragraph.select_node("w:r[2]/w:drawing/wp:inline/wp:extent").node();
    EXPECT_EQ(extent.attribute("cx").as_llong(), c.cx);
    EXPECT_EQ(extent.attribute("cy").as_llong(), c.cy);
    EXPECT_EQ(markup(tree.first_child().child("w:tbl").next_sibling()), kPageBreak);
}

// Wide when width >= (16.4 / 13) * height in floating point: 1640 x 1300 is exactly on the
// line (the product is 1640.0) and wide; one pixel less wide is tall.
INSTANTIATE_TEST_SUITE_P(WideAndTall, AbstractTablePictureTest,
                         ::testing::Values(PictureCase{1640, 1000, 5904000, 3600000},
                                           PictureCase{1000, 1000, 4680000, 4680000},
                                           PictureCase{1640, 1300, 5904000, 4680000},
                                           PictureCase{1639, 1300, 5900400, 4680000}));

TEST_F(AbstractTableTest, UnreadablePicturesAreReportedAndTheTableStillCompleted) {
    const auto not_a_picture = folder.path() / "說明.png";
    std::ofstream(not_a_picture) << "not a picture";
    for (const std::string& path : {std::string(), not_a_picture.string()}) {
        SCOPED_TRACE("image_path \"" + path + "\"");
        Docweave::Document fresh;
        fresh.set_word_version_path("專利", testing::grid_template().string());
        fresh.run_version("專利", folder.path().string() + "/");
        const auto printed = stdout_of([&] { fresh._add_table({.image_path = path}); });

        // The sizing failure's own text on one line, then the insertion's message.
        const auto first_line_end = printed.find('\n');
        ASSERT_NE(first_line_end, std::string::npos);
        EXPECT_GT(first_line_end, 0u);
        EXPECT_EQ(printed.substr(first_line_end + 1), "插入圖片錯誤\n");
        fresh.doc->save(folder.path() / "saved.docx");
        pugi::xml_document tree;
        tree.load_string(testing::saved_body_xml(folder.path() / "saved.docx").c_str());
        EXPECT_EQ(markup(tree.select_node("//w:tbl/w:tr[4]/w:tc").node()),
                  "<w:tc>" + cell_properties(9185, 3) + "<w:p><w:r/><w:r/></w:p></w:tc>");
        EXPECT_EQ(markup(tree.first_child().child("w:tbl").next_sibling()), kPageBreak);
    }
}

class AbstractTableRowsTest : public AbstractTableTest,
                              public ::testing::WithParamInterface<long> {};

TEST_P(AbstractTableRowsTest, FewerThanFourRowsFailLeavingThePartTableWithoutPageBreak) {
    open(testing::grid_template());
    EXPECT_THROW(add({.rows = GetParam()}), DocweaveError);
    const auto tree = saved_tree();
    EXPECT_EQ(tree.select_nodes("//w:tbl/w:tr").size(), static_cast<std::size_t>(GetParam()));
    EXPECT_STREQ(tree.first_child().child("w:tbl").next_sibling().name(), "w:sectPr");
}

INSTANTIATE_TEST_SUITE_P(OneToThree, AbstractTableRowsTest, ::testing::Values(1L, 2L, 3L));

// As do texts no document can carry (a control character, bytes that are not UTF-8).
TEST_F(AbstractTableTest, ImpossibleGridsAndNoOpenDocumentFailBeforeAppending) {
    EXPECT_THROW(document._add_table(), DocweaveError);  // nothing open yet
    open(testing::grid_template());
    for (const AbstractTable& table :
         {AbstractTable{.rows = 0}, AbstractTable{.rows = -1}, AbstractTable{.cols = 2},
          AbstractTable{.abstract = "摘要\x01"}, AbstractTable{.title = "\xFF"}}) {
        EXPECT_THROW(add(table), DocweaveError);
    }
    EXPECT_EQ(saved_body(), "<w:body>" + kTemplateParagraph + kSection + "</w:body>");
}

// LibreOffice, through the document's own converter, puts each table on a page of its own.
TEST_F(AbstractTableTest, RenderedTwoTableDocumentHasEachTableOnItsOwnPage) {
    const auto picture = folder.path() / "圖.png";
    testing::write_png(picture, 1000, 1000);  // tall: the picture row grows to 13 cm
    open(testing::grid_template());
    add({.abstract = "甲案摘要文字",
         .PAPN = "TW A1",
         .title = "甲案",
         .image_path = picture.string()});
    add({.abstract = "乙案摘要文字", .PAPN = "TW B2", .title = "乙案"});
    stdout_of([&] { document.output("兩表", true); });

    const auto pdf = folder.path() / "兩表.pdf";
    const auto first = testing::pdf_text(pdf, 1);
    const auto second = testing::pdf_text(pdf, 2);
    for (const char* text : {"專利名稱", "甲案摘要文字", "TW A1"}) {
        EXPECT_NE(first.find(text), std::string::npos) << text << " on page 1:\n" << first;
    }
    EXPECT_EQ(first.find("乙案"), std::string::npos) << first;
    for (const char* text : {"專利名稱", "乙案摘要文字", "TW B2"}) {
        EXPECT_NE(second.find(text), std::string::npos) << text << " on page 2:\n" << second;
    }
    EXPECT_EQ(second.find("甲案"), std::string::npos) << second;
}

}  // namespace
}  // namespace docweave
