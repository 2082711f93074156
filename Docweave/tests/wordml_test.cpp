// Paragraphs and runs: this markup in, this operation, this markup out.
#include <gtest/gtest.h>

#include "Docweave/package/error.h"
#include "Docweave/wordml/word_document.h"
#include "Docweave/wordml/xml_names.h"
#include "docx_fixture.h"

namespace {

using namespace docweave::wordml;
using docweave::DocweaveError;
using docweave::testing::document_xml;

// Opens a package whose body holds `body` (markup with the prefix w).
struct Fixture : docweave::testing::OpenedDocx {
    // A given document_text replaces the whole main part and body is then ignored. That lets a
    // test choose its own root element and namespace prefix.
    explicit Fixture(const std::string& body, const std::string& document_text = "")
        : OpenedDocx(document_text.empty() ? document_xml(body) : document_text) {}
    // The result is a handle into this fixture's document, so the Fixture must outlive it. at()
    // throws when the body has too few paragraphs.
    Paragraph paragraph(std::size_t i = 0) { return document.body().paragraphs().at(i); }
};

// The serialised form has double-quoted attributes, no indentation and short empty elements.
// Inputs here use single quotes for easy reading, so expected markup differs from them in that
// respect.
std::string markup(pugi::xml_node node) {
    return xml::to_string(node);
}

struct TextCase {
    const char* name;
    const char* run;
    const char* text;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class RunText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RunText, ReadsTheRunsContent) {
    // The case holds a complete run, so it just needs a paragraph around it.
    Fixture f(std::string("<w:p>") + GetParam().run + "</w:p>");
    EXPECT_EQ(f.paragraph().runs().at(0).text(), GetParam().text);
}

// A break without a type, a textWrapping break and w:cr each read as a line feed, while page and
// column breaks add nothing: "a" followed by page, column and textWrapping gives "a\n". Deleted
// text and field codes are skipped, so of x, PAGE and 1 the last alone remains. The non-breaking
// hyphen becomes a plain "-" and w:ptab a tab.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunText,
    ::testing::Values(
        TextCase{"plain", "<w:r><w:t>abc</w:t></w:r>", "abc"},
        TextCase{"blanks_kept", "<w:r><w:t xml:space='preserve'>  a  </w:t></w:r>", "  a  "},
        TextCase{"tab_and_breaks",
                 "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/></w:r>",
                 "a\tb\nc\n"},
        TextCase{"page_and_column_breaks_give_nothing",
                 "<w:r><w:t>a</w:t><w:br w:type='page'/><w:br w:type='column'/>"
                 "<w:br w:type='textWrapping'/></w:r>",
                 "a\n"},
        TextCase{"deleted_text_and_field_code_give_nothing",
                 "<w:r><w:delText>x</w:delText><w:instrText> PAGE </w:instrText><w:t>1</w:t></w:r>",
                 "1"},
        TextCase{"hyphen_and_ptab",
                 "<w:r><w:t>a</w:t><w:noBreakHyphen/><w:ptab w:relativeTo='margin' "
                 "w:alignment='right' w:leader='none'/></w:r>",
                 "a-\t"},
        TextCase{"unicode", "<w:r><w:t>免用統一發票收據</w:t></w:r>", "免用統一發票收據"}));

// The markup field is what must follow the run properties, not the whole run.
struct WriteCase {
    const char* name;
    const char* text;
    const char* markup;
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class RunWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(RunWrite, SetTextWritesElementsAndKeepsProperties) {
    // The run starts with text and a break after its properties, so the test also shows that
    // set_text removes old content of either kind and leaves w:rPr in place.
    Fixture f("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>old</w:t><w:br/></w:r></w:p>");
    auto run = f.paragraph().runs().at(0);
    run.set_text(GetParam().text);
    EXPECT_EQ(markup(run.node()),
              std::string("<w:r><w:rPr><w:b/></w:rPr>") + GetParam().markup + "</w:r>");
    // Reading back gives what was written, except that CRLF is stored as one w:br and returns as
    // "\n". The std::string is needed because comparing two char pointers would compare addresses.
    EXPECT_EQ(run.text(), std::string(GetParam().text) == "a\r\nb" ? "a\nb" : GetParam().text);
}

// Text is cut at tabs and line breaks, and no empty w:t is written between neighbours: "a\n\nb"
// gives two w:br in a row. The xml:space attribute appears for blanks at an edge, which a reader
// may otherwise drop, and not for plain text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunWrite,
    ::testing::Values(WriteCase{"plain", "abc", "<w:t>abc</w:t>"}, WriteCase{"empty", "", ""},
                      WriteCase{"edge_blanks_preserved", " a b ",
                                "<w:t xml:space=\"preserve\"> a b </w:t>"},
                      WriteCase{"tab", "a\tb", "<w:t>a</w:t><w:tab/><w:t>b</w:t>"},
                      WriteCase{"line_feeds", "a\n\nb", "<w:t>a</w:t><w:br/><w:br/><w:t>b</w:t>"},
                      WriteCase{"crlf_is_one_break", "a\r\nb", "<w:t>a</w:t><w:br/><w:t>b</w:t>"},
                      WriteCase{"escaped", "<&>", "<w:t>&lt;&amp;&gt;</w:t>"}));

TEST(Paragraph, TextReadsTheRunsAReaderSeesButRunsAreItsOwn) {
    Fixture f(
        "<w:p><w:r><w:t>Visit </w:t></w:r><w:hyperlink r:id='rId9'><w:r><w:t>site</w:t></w:r>"
        "</w:hyperlink><w:ins w:id='1' w:author='a'><w:r><w:t>new</w:t></w:r></w:ins>"
        "<w:del w:id='2' w:author='a'><w:r><w:delText>old</w:delText></w:r></w:del>"
        "<w:r><w:t> now</w:t></w:r></w:p>");
    EXPECT_EQ(f.paragraph().text(), "Visit sitenew now");
    // The paragraph's direct children "Visit " and " now" are its own two runs. visible_runs()
    // adds those inside the hyperlink and the insertion, which makes four; the deleted run is in
    // neither list.
    EXPECT_EQ(f.paragraph().runs().size(), 2u);
    EXPECT_EQ(f.paragraph().visible_runs().size(), 4u);
}

// One walk gives what paragraphs() and tables() give: the story's own, in order, not those
// inside tables or content controls, nor elements of the same name in another namespace.
// Block-level content controls and custom XML elements are seen through: their paragraphs
// and tables are the story's.
TEST(Story, BlocksAreTheOwnParagraphsAndTablesInOrder) {
    Fixture f(
        R"(<w:p><w:r><w:t>one</w:t></w:r></w:p>)"
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
        R"(<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:r><w:t>control</w:t></w:r></w:p><w:customXml )"
        R"(w:element="x"><w:tbl/></w:customXml></w:sdtContent></w:sdt>)"
        R"(<x:p xmlns:x="urn:other"/><w:p><w:r><w:t>two</w:t></w:r></w:p><w:tbl/>)");
    const auto body = f.document.body();
    const auto blocks = body.blocks();
    // blocks() must agree with the two separate lists, so a change to how one of them walks the
    // story has to be made for the others too.
    EXPECT_EQ(blocks.paragraphs, body.paragraphs());
    EXPECT_EQ(blocks.tables, body.tables());
    ASSERT_EQ(blocks.paragraphs.size(), 3u);
    EXPECT_EQ(blocks.paragraphs[1].text(), "control");
    EXPECT_EQ(blocks.paragraphs[2].text(), "two");
    // The three tables are the one with the cell, the one in w:customXml inside the content
    // control, and the empty one at the end.
    EXPECT_EQ(blocks.tables.size(), 3u);
}

// Rows inside content controls around rows, and cells inside those around cells, keep their
// grid places; a vertical merge continues across a control's edge.
TEST(Table, RowsAndCellsInsideContentControlsAreTheTables) {
    Fixture f(
        "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>"
        "<w:tr><w:tc><w:tcPr><w:vMerge w:val='restart'/></w:tcPr><w:p><w:r><w:t>a</w:t></w:r>"
        "</w:p></w:tc><w:sdt><w:sdtContent><w:tc><w:tcPr><w:gridSpan w:val='2'/></w:tcPr><w:p>"
        "<w:r><w:t>b</w:t></w:r></w:p></w:tc></w:sdtContent></w:sdt></w:tr>"
        "<w:sdt><w:sdtPr/><w:sdtContent><w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc>"
        "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc><w:sdt><w:sdtContent><w:tc><w:p><w:r>"
        "<w:t>d</w:t></w:r></w:p></w:tc></w:sdtContent></w:sdt></w:tr></w:sdtContent></w:sdt>"
        "</w:tbl>");
    const auto table = f.document.body().tables().at(0);
    const auto rows = table.rows();
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> texts;
    for (const auto& row : rows) {
        // cells() gives one entry for each grid column, not for each w:tc. In the first row "b"
        // spans two columns and comes twice; in the second the continued merge gives "a" again,
        // then "c" and "d".
        for (const auto& cell : row.cells()) {
            texts.push_back(cell.text());
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "b", "a", "c", "d"}));
    EXPECT_EQ(table.cell(1, 0), table.cell(0, 0)) << "the merge reaches into the control";
}

// A cell's paragraphs inside block-level content controls and custom XML elements are the
// cell's own, in order; those of a table nested in a control are not.
TEST(Table, ParagraphsInsideACellsContentControlsAreTheCells) {
    Fixture f(
        "<w:tbl><w:tblGrid><w:gridCol/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r>"
        "</w:p><w:sdt><w:sdtPr><w:showingPlcHdr/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>b"
        "</w:t></w:r></w:p><w:customXml w:element='x'><w:customXmlPr/><w:p><w:r><w:t>c</w:t>"
        "</w:r></w:p></w:customXml><w:tbl><w:tr><w:tc><w:p><w:r><w:t>inner</w:t></w:r></w:p>"
        "</w:tc></w:tr></w:tbl></w:sdtContent></w:sdt><w:p><w:r><w:t>d</w:t></w:r></w:p>"
        "</w:tc></w:tr></w:tbl>");
    const auto cell = f.document.body().tables().at(0).cell(0, 0);
    // Paragraph texts are joined with a line feed, with none after the last. The nested table's
    // "inner" must not show up.
    EXPECT_EQ(cell.text(), "a\nb\nc\nd");
    // content() must gather the same text as text(), so both have to see through the controls in
    // the same way.
    EXPECT_EQ(cell.content().text, "a\nb\nc\nd");
    std::vector<std::string> texts;
    for (const auto& paragraph : cell.paragraphs()) {
        texts.push_back(paragraph.text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(Paragraph, ClearKeepsParagraphPropertiesOnly) {
    Fixture f(
        "<w:p><w:pPr><w:jc w:val='right'/></w:pPr><w:bookmarkStart w:id='0' w:name='x'/>"
        "<w:r><w:t>a</w:t></w:r><w:del w:id='1' w:author='a'><w:r><w:delText>b</w:delText></w:r>"
        "</w:del></w:p>");
    auto p = f.paragraph();
    // Besides the run, this drops the bookmark start and the tracked deletion; w:pPr alone stays.
    p.clear();
    EXPECT_EQ(markup(p.node()), "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr></w:p>");
    // The new text goes into a single run after the kept properties, with the tab as an element
    // inside that run.
    p.set_text("x\ty");
    EXPECT_EQ(markup(p.node()),
              "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>x</w:t><w:tab/>"
              "<w:t>y</w:t></w:r></w:p>");
}

TEST(Paragraph, FormattingIsWrittenInSchemaOrder) {
    Fixture f(
        "<w:p><w:pPr><w:pStyle w:val='Normal'/><w:rPr><w:b/></w:rPr></w:pPr>"
        "<w:r><w:rPr><w:b/><w:lang w:val='zh-TW'/></w:rPr><w:t>a</w:t></w:r></w:p>");
    auto p = f.paragraph();
    auto run = p.runs().at(0);
    // The setters are called out of schema order on purpose. The schema fixes the sequence of
    // property elements, so each setter must insert its element at the right place among those
    // present: w:rFonts before w:b, w:color and w:sz between w:b and w:lang.
    run.set_size(Length::pt(12));
    run.set_latin_font("Calibri");
    run.set_color(RgbColor{255, 0, 16});
    // The Latin font has already created w:rFonts, so this must add its attribute to that element
    // and leave the Latin names alone.
    run.set_east_asian_font("標楷體");
    p.set_alignment(ParagraphAlignment::center);
    // Spacing and indents are stored in twentieths of a point, so 18 pt becomes 360 and 36 pt
    // becomes 720. Font size is in half-points: 12 pt becomes 24.
    p.set_exact_line_spacing(Length::pt(18));
    p.set_left_indent(Length::pt(36));
    // The w:rPr inside w:pPr formats the paragraph mark. The run setters must not touch it, and
    // w:spacing, w:ind and w:jc have to come before it.
    EXPECT_EQ(markup(p.node()),
              "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:spacing w:line=\"360\" "
              "w:lineRule=\"exact\"/><w:ind w:left=\"720\"/><w:jc w:val=\"center\"/>"
              "<w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Calibri\" "
              "w:hAnsi=\"Calibri\" w:eastAsia=\"標楷體\"/><w:b/><w:color w:val=\"FF0010\"/>"
              "<w:sz w:val=\"24\"/><w:lang w:val=\"zh-TW\"/></w:rPr><w:t>a</w:t></w:r></w:p>");
    // The getters must undo the unit conversions and give exactly the values set.
    EXPECT_EQ(run.size(), Length::pt(12));
    EXPECT_EQ(run.latin_font(), "Calibri");
    EXPECT_EQ(run.east_asian_font(), "標楷體");
    EXPECT_EQ(run.color(), (RgbColor{255, 0, 16}));
    EXPECT_EQ(p.alignment(), ParagraphAlignment::center);
    EXPECT_EQ(p.left_indent(), Length::pt(36));
    EXPECT_EQ(p.exact_line_spacing(), Length::pt(18));
}

TEST(Paragraph, ReadsWhatOtherProducersWrite) {
    Fixture f(
        "<w:p><w:pPr><w:spacing w:line='240' w:lineRule='auto'/><w:ind w:start='1cm'/>"
        "<w:jc w:val='end'/></w:pPr><w:r><w:rPr><w:rFonts w:asciiTheme='minorHAnsi'/>"
        "<w:color w:val='auto'/></w:rPr></w:r></w:p>");
    auto p = f.paragraph();
    // "end" is another spelling of right alignment, and w:start another name for the left indent,
    // here with a unit in the value instead of a plain number of twentieths.
    EXPECT_EQ(p.alignment(), ParagraphAlignment::right);
    EXPECT_EQ(p.left_indent(), Length::cm(1));
    // With the rule "auto" the line value is a multiple of the normal spacing, not a fixed height,
    // so there is no exact spacing to report.
    EXPECT_EQ(p.exact_line_spacing(), std::nullopt);
    auto run = p.runs().at(0);
    // A theme reference names no font and "auto" names no colour. The getters return nullopt for
    // these just as for the absent size, so nullopt does not mean that the markup is empty.
    EXPECT_EQ(run.latin_font(), std::nullopt);
    EXPECT_EQ(run.color(), std::nullopt);
    EXPECT_EQ(run.size(), std::nullopt);
    // An explicit name must win in Word, so the theme attribute goes.
    run.set_latin_font("Arial");
    p.set_left_indent(Length::pt(10));
    EXPECT_EQ(markup(run.node().first_child()),
              "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:color w:val=\"auto\"/>"
              "</w:rPr>");
    // Setting the indent replaces w:start with w:left, since keeping both would leave two
    // competing values. 10 pt is 200 twentieths.
    EXPECT_EQ(markup(p.node().first_child().child("w:ind")), "<w:ind w:left=\"200\"/>");
}

TEST(Run, RejectsSizesWordCannotShowAndColoursOutOfRange) {
    Fixture f("<w:p><w:r/></w:p>");
    auto run = f.paragraph().runs().at(0);
    EXPECT_THROW(run.set_size(Length::pt(0)), DocweaveError);
    EXPECT_THROW(run.set_size(Length::pt(2000)), DocweaveError);
    // The size is checked before the tree is touched: after two refused calls the run has not even
    // gained an empty w:rPr.
    EXPECT_EQ(markup(run.node()), "<w:r/>");
    // Components are checked before they are narrowed to a byte; otherwise 256 would wrap to 0 and
    // -1 to 255. In hex() each takes two upper-case digits, so 0, 128 and 255 give 00, 80 and FF.
    EXPECT_THROW(RgbColor::from_components(0, 256, 0), DocweaveError);
    EXPECT_THROW(RgbColor::from_components(-1, 0, 0), DocweaveError);
    EXPECT_EQ(RgbColor::from_components(0, 128, 255).hex(), "0080FF");
}

TEST(Run, BreaksAreAppendedAfterTheText) {
    Fixture f("<w:p><w:r><w:t>a</w:t></w:r></w:p>");
    auto run = f.paragraph().runs().at(0);
    run.add_break(BreakType::page);
    // Without an argument the break is a line break, written without a type attribute.
    run.add_break();
    EXPECT_EQ(markup(run.node()), "<w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:br/></w:r>");
}

TEST(Paragraph, MarkupParsesOnItsOwn) {
    Fixture f("<w:p><w:r><w:t>a</w:t></w:r></w:p>");
    // Unlike the markup() helper of these tests, the member declares the prefixes w and r on the
    // paragraph itself. In the document they are declared on the root, and without them the
    // extracted fragment could not be parsed by a namespace-aware reader.
    EXPECT_EQ(f.paragraph().markup(),
              std::string("<w:p xmlns:w=\"") + docweave::testing::kWNamespace +
                  "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships\"><w:r><w:t>a</w:t></w:r></w:p>");
}

TEST(OtherPrefix, EveryOperationUsesTheProducersPrefix) {
    // The prefix is the producer's choice; what identifies the elements is the namespace. Code
    // that searched for or wrote a literal "w:" would fail here.
    const std::string text =
        std::string("<ns0:document xmlns:ns0=\"") + docweave::testing::kWNamespace +
        "\"><ns0:body><ns0:p><ns0:r><ns0:t>a</ns0:t><ns0:br ns0:type=\"page\"/>"
        "</ns0:r></ns0:p><ns0:sectPr/></ns0:body></ns0:document>";
    Fixture f("", text);
    auto body = f.document.body();
    auto p = body.paragraphs().at(0);
    EXPECT_EQ(p.text(), "a");
    p.set_alignment(ParagraphAlignment::left);
    // add_run() splits its text as set_text does, so the line feed becomes a break, and it returns
    // the new run for formatting; 9 pt is written as 18 half-points.
    p.add_run("b\n").set_size(Length::pt(9));
    // The break comes in a paragraph of its own, placed before the section properties, which must
    // remain the last child of the body.
    body.add_page_break();
    EXPECT_EQ(markup(body.node()),
              "<ns0:body><ns0:p><ns0:pPr><ns0:jc ns0:val=\"left\"/></ns0:pPr><ns0:r>"
              "<ns0:t>a</ns0:t><ns0:br ns0:type=\"page\"/></ns0:r><ns0:r><ns0:rPr>"
              "<ns0:sz ns0:val=\"18\"/></ns0:rPr><ns0:t>b</ns0:t><ns0:br/></ns0:r></ns0:p>"
              "<ns0:p><ns0:r><ns0:br ns0:type=\"page\"/></ns0:r></ns0:p><ns0:sectPr/></ns0:body>");
}

TEST(Body, ListsOnlyItsOwnParagraphsAndTables) {
    Fixture f(
        "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>in cell</w:t>"
        "</w:r></w:p><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>"
        "<w:sdt><w:sdtContent><w:p><w:r><w:t>control</w:t></w:r></w:p></w:sdtContent></w:sdt>"
        "<w:p><w:r><w:t>two</w:t></w:r></w:p><w:sectPr/>");
    auto body = f.document.body();
    const auto paragraphs = body.paragraphs();
    // The paragraph in the control counts, while those in the cell and in its nested table do not,
    // which leaves one, control and two.
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0].text(), "one");
    EXPECT_EQ(paragraphs[1].text(), "control");
    EXPECT_EQ(paragraphs[2].text(), "two");
    // The table nested in the cell belongs to that cell, so the body lists just the outer one.
    EXPECT_EQ(body.tables().size(), 1u);
}

}  // namespace
