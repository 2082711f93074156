// Paragraphs and cells written anew from changed text: this markup in, a placeholder replaced,
// this markup out. Everything that is not text keeps its place in the text; what stood inside
// the placeholder goes to the end of its value, but a range's start to its start, and a field
// that would hold the value ends in front of it. Hidden text stays hidden; a content control
// that receives a value stops showing its placeholder and loses its binding.
#include <gtest/gtest.h>

#include "Docweave/package/error.h"
#include "Docweave/placeholder_text.h"
#include "Docweave/wordml/word_document.h"
#include "Docweave/wordml/xml_names.h"
#include "docx_fixture.h"

namespace {

using namespace docweave::wordml;
namespace wordml = docweave::wordml;
using docweave::DocweaveError;
using docweave::replace_every;
using docweave::replace_in;
using docweave::testing::document_xml;
using docweave::testing::OpenedDocx;

// Sends small pieces of WordprocessingML through reading, replacing and writing, and compares the
// serialised result as one string, so the way runs are split and which properties survive count as
// much as the text. Most cases are rows of a table that share one helper, which has separate paths
// for a paragraph and a table cell. Two further tests call the paragraph's write directly, to pin
// down what the tree holds after it throws. The marker defined here stands for a page break within
// the text, so reading, replacing and writing must all be given the same string.
constexpr std::string_view kMarker = "$$$page$$$";

// Input, change and expected output of one rewrite. The placeholder is replaced wherever it occurs
// in the text, not just once: in the caption, changing 1 to 9 alters both the field's result and
// the 1 in "from 1 to 4".
struct WriteCase {
    const char* name;
    // Used for paragraphs alone; the cell path does not pass it on. In the plain cases a tab is
    // part of the text and can come back in the same run as the words before it. The accepted
    // reading leaves tabs and line breaks out of the text, so they return in runs of their own. It
    // also drops deleted and moved-away text and removes the wrappers around inserted and moved-in
    // text.
    TextReading reading;
    std::string in;  // the w:p, or the w:tc of a one-cell table
    const char* placeholder;
    const char* value;
    // Rewritten text loses ordinary run properties: 尾 is no longer bold, while the symbol that
    // shared its run keeps the bold. Hidden text is the exception and keeps its w:vanish. On w:t,
    // xml:space is expected just where the text starts or ends with a space, so "Table " has it
    // and "X from 1 to 4" does not.
    std::string out;  // the w:p or w:tc written anew
};
// GoogleTest finds this by argument-dependent lookup when it describes a parameter, so a failure
// shows the case's name instead of a dump of the struct's bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// Replaces the placeholder in the content's text and writes the content back (cells: the cell
// alone; paragraphs: page markers become page breaks).
std::string written(const WriteCase& c) {
    // A cell cannot stand directly in a document body, so it is wrapped in a one-row table and
    // fetched again at row 0, column 0. The choice rests on the first characters alone: a cell
    // case has to begin with w:tc, with nothing in front, and other input must supply the body's
    // first paragraph itself.
    const bool cell = c.in.starts_with("<w:tc");
    OpenedDocx docx(document_xml(cell ? "<w:tbl><w:tr>" + c.in + "</w:tr></w:tbl>" : c.in));
    auto body = docx.document.body();
    if (cell) {
        auto target = body.tables().at(0).cell(0, 0);
        // A cell is read as one text across its own paragraphs. 一 and 【甲】 in two paragraphs come
        // back as 一, a line break and 值 in a single paragraph, and the first paragraph's right
        // alignment is gone. A table or content control between paragraphs keeps them apart.
        auto content = target.content();
        // No marker is passed along the cell path, so page breaks are covered by the paragraph
        // cases alone.
        replace_in(content, c.placeholder, c.value);
        target.write(content);
        // Serialises the cell's own node, which leaves the wrapping table and row out of the
        // result; the paragraph path does the same without the body.
        return xml::to_string(target.node());
    }
    auto paragraph = body.paragraphs().at(0);
    // With the marker, the accepted reading shows a page break as ten characters of text: Before,
    // a break and After are read as Before$$$page$$$After. That is what allows a placeholder equal
    // to the marker to remove the break.
    auto content = paragraph.content(c.reading, kMarker);
    // The marker is needed here too, so that a match inside it does not count: the placeholder
    // "page" leaves Before$$$page$$$After as it is, while the full $$$page$$$ turns it into
    // "Before / After". The content is changed in place, so this has to come before the write.
    replace_in(content, c.placeholder, c.value, kMarker);
    // The hook adds the break to the run it is handed, the one that holds the text in front of the
    // marker. For the value C$$$page$$$ that gives one run with C and the break, and what follows
    // starts a new run. The marker itself does not appear in the output.
    paragraph.write(content, {.page_marker = kMarker, .on_page_break = [](wordml::Run& run) {
                                  run.add_break(BreakType::page);
                              }});
    return xml::to_string(paragraph.node());
}

// The table's cases run under the suite name Cases/Rewrite, while the plain tests at the end form
// the suite Rewrite. They share the word but not this fixture.
class Rewrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Rewrite, KeepsWhatIsNotText) {
    EXPECT_EQ(written(GetParam()), GetParam().out);
}

// Declared on the shape inside the case, so the expected output has to carry the same declaration.
// The text box keeps its inner 【甲】 because its text is not part of the text of the paragraph that
// holds it.
const std::string kVml = "xmlns:v=\"urn:schemas-microsoft-com:vml\"";
// Just the address, without the xmlns part, as the case declares the prefix in two places: on the
// w:ins in the input and on the m:oMath in the output. Once the insertion's wrapper is dropped,
// the formula would use an undeclared prefix if the declaration did not move to it.
const std::string kMath = "http://schemas.openxmlformats.org/officeDocument/2006/math";
// A caption: "Table ", a SEQ field showing 1, " Numbers from 1 to 4".
const std::string kCaption =
    "<w:p><w:r><w:t xml:space=\"preserve\">Table </w:t></w:r><w:r><w:fldChar "
    "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> SEQ Table \\* "
    "ARABIC </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1"
    "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> "
    "Numbers from 1 to 4</w:t></w:r></w:p>";
// Holds the same placeholder as the cells around it, on purpose for the comparison: the outer
// cell's 【甲】 becomes 值 while 內【甲】 stays. A rewrite that reached into nested tables would fail each
// case that uses this.
const std::string kNestedTable =
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>內【甲】</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";

// In the first case the bookmark starts between 甲 and 乙; as 值 replaces 【甲乙】, the start moves in
// front of 值 and the end stays behind 後. In the field showing A12B, replacing 12 leaves A as the
// result, puts the field's end next and writes XB after it. Where the placeholder equals the whole
// result, as 1 does in the caption, the value stays inside the field. An empty paragraph of a
// rewritten cell comes back with one empty run. The names become part of the test names, so they
// must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rewrite,
    ::testing::Values(
        WriteCase{"a_range_start_inside_the_placeholder_goes_to_the_start_of_its_value",
                  TextReading::plain,
                  "<w:p><w:r><w:t>前【甲</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"b\"/>"
                  "<w:r><w:t>乙】後</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>",
                  "【甲乙】", "值",
                  "<w:p><w:r><w:t>前</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"b\"/>"
                  "<w:r><w:t>值後</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"},
        WriteCase{"a_comment_range_inside_the_placeholder_covers_its_value", TextReading::plain,
                  "<w:p><w:r><w:t>前【</w:t></w:r><w:commentRangeStart w:id=\"1\"/><w:r><w:t>甲】"
                  "</w:t></w:r><w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference "
                  "w:id=\"1\"/></w:r><w:r><w:t>後</w:t></w:r></w:p>",
                  "【甲】", "值",
                  "<w:p><w:r><w:t>前</w:t></w:r><w:commentRangeStart w:id=\"1\"/><w:r><w:t>值"
                  "</w:t></w:r><w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference "
                  "w:id=\"1\"/></w:r><w:r><w:t>後</w:t></w:r></w:p>"},
        WriteCase{"a_placeholder_never_matches_part_of_a_page_break", TextReading::accepted,
                  "<w:p><w:r><w:t>Before</w:t><w:br w:type=\"page\"/><w:t>After</w:t></w:r></w:p>",
                  "page", "X",
                  "<w:p><w:r><w:t>Before</w:t><w:br w:type=\"page\"/></w:r><w:r><w:t>After</w:t>"
                  "</w:r></w:p>"},
        WriteCase{"the_whole_page_break_marker_as_placeholder_replaces_the_break",
                  TextReading::accepted,
                  "<w:p><w:r><w:t>Before</w:t><w:br w:type=\"page\"/><w:t>After</w:t></w:r></w:p>",
                  "$$$page$$$", " / ", "<w:p><w:r><w:t>Before / After</w:t></w:r></w:p>"},
        WriteCase{"a_value_never_becomes_a_fields_result_it_does_not_match_exactly",
                  TextReading::plain, kCaption, "1 Numbers", "X",
                  "<w:p><w:r><w:t xml:space=\"preserve\">Table </w:t></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> SEQ "
                  "Table \\* ARABIC </w:instrText></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"separate\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/>"
                  "</w:r><w:r><w:t>X from 1 to 4</w:t></w:r></w:p>"},
        WriteCase{"a_placeholder_inside_a_fields_result_ends_the_field_before_the_value",
                  TextReading::plain,
                  "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> REF a "
                  "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r>"
                  "<w:t>A12B</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
                  "12", "X",
                  "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> REF a "
                  "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r>"
                  "<w:t>A</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>XB"
                  "</w:t></w:r></w:p>"},
        WriteCase{"a_placeholder_that_is_a_fields_whole_result_is_replaced_there",
                  TextReading::plain, kCaption, "1", "9",
                  "<w:p><w:r><w:t xml:space=\"preserve\">Table </w:t></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> SEQ "
                  "Table \\* ARABIC </w:instrText></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"separate\"/></w:r><w:r><w:t>9</w:t></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> Numbers from 9 "
                  "to 4</w:t></w:r></w:p>"},
        WriteCase{"a_simple_field_ends_before_a_value_it_would_hold", TextReading::plain,
                  "<w:p><w:fldSimple w:instr=\" SEQ Table \"><w:r><w:t>1</w:t></w:r></w:fldSimple>"
                  "<w:r><w:t xml:space=\"preserve\"> Numbers</w:t></w:r></w:p>",
                  "1 Numbers", "X",
                  "<w:p><w:fldSimple w:instr=\" SEQ Table \"/><w:r><w:t>X</w:t></w:r></w:p>"},
        WriteCase{
            "hidden_text_and_a_value_in_it_stay_hidden", TextReading::plain,
            "<w:p><w:r><w:t>見【甲】</w:t></w:r><w:r><w:rPr><w:vanish/></w:rPr><w:t>密【甲】文"
            "</w:t></w:r><w:r><w:rPr><w:vanish w:val=\"0\"/></w:rPr><w:t>尾</w:t></w:r></w:p>",
            "【甲】", "值",
            "<w:p><w:r><w:t>見值</w:t></w:r><w:r><w:rPr><w:vanish/></w:rPr><w:t>密值文</w:t>"
            "</w:r><w:r><w:t>尾</w:t></w:r></w:p>"},
        WriteCase{
            "a_content_control_given_a_value_shows_no_placeholder_and_drops_its_binding",
            TextReading::plain,
            "<w:p><w:sdt><w:sdtPr><w:alias w:val=\"名\"/><w:showingPlcHdr/><w:dataBinding "
            "w:xpath=\"/r[1]/n[1]\" w:storeItemID=\"{1}\"/><w:text/></w:sdtPr><w:sdtContent>"
            "<w:r><w:rPr><w:rStyle w:val=\"PlaceholderText\"/></w:rPr><w:t>【名稱】</w:t></w:r>"
            "</w:sdtContent></w:sdt><w:sdt><w:sdtPr><w:showingPlcHdr/></w:sdtPr><w:sdtContent>"
            "<w:r><w:t>按此輸入</w:t></w:r></w:sdtContent></w:sdt></w:p>",
            "【名稱】", "王小明",
            "<w:p><w:sdt><w:sdtPr><w:alias w:val=\"名\"/><w:text/></w:sdtPr><w:sdtContent>"
            "<w:r><w:t>王小明</w:t></w:r></w:sdtContent></w:sdt><w:sdt><w:sdtPr>"
            "<w:showingPlcHdr/></w:sdtPr><w:sdtContent><w:r><w:t>按此輸入</w:t></w:r>"
            "</w:sdtContent></w:sdt></w:p>"},
        WriteCase{"hyperlink_keeps_its_link_around_its_text", TextReading::plain,
                  "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>見</w:t></w:r>"
                  "<w:hyperlink r:id=\"rId5\" w:history=\"1\"><w:r><w:rPr><w:rStyle "
                  "w:val=\"Hyperlink\"/></w:rPr><w:t>網站</w:t></w:r></w:hyperlink><w:r><w:t>"
                  "【甲】</w:t></w:r></w:p>",
                  "【甲】", "值",
                  "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>見</w:t></w:r>"
                  "<w:hyperlink r:id=\"rId5\" w:history=\"1\"><w:r><w:t>網站</w:t></w:r>"
                  "</w:hyperlink><w:r><w:t>值</w:t></w:r></w:p>"},
        WriteCase{
            "objects_keep_their_runs_properties", TextReading::plain,
            "<w:p><w:r><w:t>【甲】</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/>"
            "<w:rPrChange w:id=\"1\" w:author=\"x\"><w:rPr/></w:rPrChange></w:rPr>"
            "<w:footnoteReference w:id=\"1\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>尾</w:t>"
            "<w:sym w:font=\"Wingdings\" w:char=\"F04A\"/></w:r></w:p>",
            "【甲】", "值",
            "<w:p><w:r><w:t>值</w:t></w:r><w:r><w:rPr><w:rStyle "
            "w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"1\"/></w:r>"
            "<w:r><w:t>尾</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:sym w:font=\"Wingdings\" "
            "w:char=\"F04A\"/></w:r></w:p>"},
        WriteCase{"a_text_box_stays_an_object_with_its_own_text", TextReading::plain,
                  "<w:p><w:r><w:t>【甲】</w:t></w:r><w:r><w:pict><v:shape " + kVml +
                      "><v:textbox><w:txbxContent><w:p><w:r><w:t>框內【甲】</w:t></w:r></w:p>"
                      "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>",
                  "【甲】", "值",
                  "<w:p><w:r><w:t>值</w:t></w:r><w:r><w:pict><v:shape " + kVml +
                      "><v:textbox><w:txbxContent><w:p><w:r><w:t>框內【甲】</w:t></w:r></w:p>"
                      "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"},
        WriteCase{"a_field_keeps_its_characters_code_and_the_tab_before_it", TextReading::plain,
                  "<w:p><w:r><w:t>第【甲】章</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                  "PAGEREF _Toc1 \\h </w:instrText></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"end\"/></w:r></w:p>",
                  "【甲】", "一",
                  "<w:p><w:r><w:t>第一章</w:t><w:tab/></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                  "PAGEREF _Toc1 \\h </w:instrText></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"end\"/></w:r></w:p>"},
        WriteCase{"smart_tag_custom_xml_and_content_control_stay_around_their_text",
                  TextReading::plain,
                  "<w:p><w:smartTag w:uri=\"urn:schemas-microsoft-com:office:smarttags\" "
                  "w:element=\"chsdate\"><w:smartTagPr><w:attr w:name=\"Year\" w:val=\"2024\"/>"
                  "</w:smartTagPr><w:r><w:t>【日期】</w:t></w:r></w:smartTag><w:customXml "
                  "w:element=\"sentence\"><w:r><w:t>整句【甲】。</w:t></w:r></w:customXml><w:sdt>"
                  "<w:sdtPr><w:alias w:val=\"名稱\"/><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent>"
                  "<w:r><w:t>控制項</w:t></w:r></w:sdtContent></w:sdt></w:p>",
                  "【日期】", "2024年5月1日",
                  "<w:p><w:smartTag w:uri=\"urn:schemas-microsoft-com:office:smarttags\" "
                  "w:element=\"chsdate\"><w:smartTagPr><w:attr w:name=\"Year\" w:val=\"2024\"/>"
                  "</w:smartTagPr><w:r><w:t>2024年5月1日</w:t></w:r></w:smartTag><w:customXml "
                  "w:element=\"sentence\"><w:r><w:t>整句【甲】。</w:t></w:r></w:customXml><w:sdt>"
                  "<w:sdtPr><w:alias w:val=\"名稱\"/><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent>"
                  "<w:r><w:t>控制項</w:t></w:r></w:sdtContent></w:sdt></w:p>"},
        WriteCase{"tracked_changes_and_moves_are_accepted", TextReading::accepted,
                  "<w:p><w:r><w:t>a</w:t></w:r><w:ins w:id=\"1\" w:author=\"x\"><w:r><w:t>【甲】"
                  "</w:t></w:r></w:ins><w:del w:id=\"2\" w:author=\"x\"><w:r><w:delText>gone"
                  "</w:delText></w:r></w:del><w:moveFromRangeStart w:id=\"3\" w:author=\"x\" "
                  "w:name=\"m\"/><w:moveFrom w:id=\"4\" w:author=\"x\"><w:r><w:t>old</w:t></w:r>"
                  "</w:moveFrom><w:moveFromRangeEnd w:id=\"3\"/><w:moveTo w:id=\"5\" "
                  "w:author=\"x\"><w:r><w:t>moved</w:t></w:r></w:moveTo><w:dir w:val=\"rtl\">"
                  "<w:r><w:t>!</w:t></w:r></w:dir></w:p>",
                  "【甲】", "值",
                  "<w:p><w:r><w:t>a值moved</w:t></w:r><w:dir w:val=\"rtl\"><w:r><w:t>!</w:t>"
                  "</w:r></w:dir></w:p>"},
        WriteCase{"what_moves_out_of_a_dropped_wrapper_keeps_its_namespaces", TextReading::accepted,
                  "<w:p><w:ins w:id=\"1\" w:author=\"x\" xmlns:m=\"" + kMath +
                      "\"><w:r><w:t>【甲】</w:t></w:r><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>"
                      "</w:ins></w:p>",
                  "【甲】", "值",
                  "<w:p><w:r><w:t>值</w:t></w:r><m:oMath xmlns:m=\"" + kMath +
                      "\"><m:r><m:t>x</m:t></m:r></m:oMath></w:p>"},
        WriteCase{"xml_comments_and_processing_instructions_stay", TextReading::plain,
                  "<w:p><w:r><w:t>【甲】</w:t></w:r><!-- 註 --><?keep this?></w:p>", "【甲】", "值",
                  "<w:p><w:r><w:t>值</w:t></w:r><!-- 註 --><?keep this?></w:p>"},
        WriteCase{"page_markers_become_page_breaks_around_anchors", TextReading::accepted,
                  "<w:p><w:r><w:t>A</w:t><w:br w:type=\"page\"/><w:t>【甲】</w:t></w:r>"
                  "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:r><w:t>B</w:t></w:r></w:p>",
                  "【甲】", "C$$$page$$$",
                  "<w:p><w:r><w:t>A</w:t><w:br w:type=\"page\"/></w:r><w:r><w:t>C</w:t>"
                  "<w:br w:type=\"page\"/></w:r><w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:r>"
                  "<w:t>B</w:t></w:r></w:p>"},
        WriteCase{"tabs_and_breaks_the_accepted_reading_leaves_out_stay", TextReading::accepted,
                  "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>【甲】</w:t><w:br/><w:t>b</w:t></w:r></w:p>",
                  "【甲】", "值",
                  "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>值</w:t></w:r><w:r>"
                  "<w:br/></w:r><w:r><w:t>b</w:t></w:r></w:p>"},
        WriteCase{"a_cells_nested_table_stays_between_its_paragraphs", TextReading::plain,
                  "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>外"
                  "【甲】</w:t></w:r></w:p>" +
                      kNestedTable + "<w:p/></w:tc>",
                  "【甲】", "值",
                  "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>外值"
                  "</w:t></w:r></w:p>" +
                      kNestedTable + "<w:p><w:r/></w:p></w:tc>"},
        WriteCase{"a_bookmark_between_two_nested_tables_stays_there_in_no_paragraph",
                  TextReading::plain,
                  "<w:tc><w:p><w:r><w:t>【甲】</w:t></w:r></w:p>" + kNestedTable +
                      "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + kNestedTable +
                      "<w:bookmarkEnd w:id=\"0\"/><w:p/></w:tc>",
                  "【甲】", "值",
                  "<w:tc><w:p><w:r><w:t>值</w:t></w:r></w:p>" + kNestedTable +
                      "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + kNestedTable +
                      "<w:bookmarkEnd w:id=\"0\"/><w:p><w:r/></w:p></w:tc>"},
        WriteCase{"a_cells_content_control_is_filled_and_kept_ending_the_cell", TextReading::plain,
                  "<w:tc><w:p><w:r><w:t>前</w:t></w:r></w:p><w:sdt><w:sdtPr><w:alias "
                  "w:val=\"名\"/><w:showingPlcHdr/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>"
                  "【甲】</w:t></w:r></w:p></w:sdtContent></w:sdt></w:tc>",
                  "【甲】", "值",
                  "<w:tc><w:p><w:r><w:t>前</w:t></w:r></w:p><w:sdt><w:sdtPr><w:alias "
                  "w:val=\"名\"/></w:sdtPr><w:sdtContent><w:p><w:r><w:t>值</w:t></w:r></w:p>"
                  "</w:sdtContent></w:sdt></w:tc>"},
        WriteCase{"a_cells_wrappers_keep_their_tables_and_unfilled_controls_their_prompt",
                  TextReading::plain,
                  "<w:tc><w:customXml w:element=\"x\"><w:customXmlPr/><w:p><w:r><w:t>【甲】"
                  "</w:t></w:r></w:p>" +
                      kNestedTable +
                      "</w:customXml><w:sdt><w:sdtPr><w:showingPlcHdr/></w:sdtPr><w:sdtContent>"
                      "<w:p><w:r><w:t>按此</w:t></w:r></w:p></w:sdtContent></w:sdt><w:p/></w:tc>",
                  "【甲】", "值",
                  "<w:tc><w:customXml w:element=\"x\"><w:customXmlPr/><w:p><w:r><w:t>值</w:t>"
                  "</w:r></w:p>" +
                      kNestedTable +
                      "</w:customXml><w:sdt><w:sdtPr><w:showingPlcHdr/></w:sdtPr><w:sdtContent>"
                      "<w:p><w:r><w:t>按此</w:t></w:r></w:p></w:sdtContent></w:sdt><w:p><w:r/>"
                      "</w:p></w:tc>"},
        WriteCase{"a_cells_paragraphs_join_with_line_breaks_and_keep_their_marks",
                  TextReading::plain,
                  "<w:tc><w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>一</w:t></w:r></w:p>"
                  "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"c\"/><w:r><w:t>【甲】</w:t></w:r>"
                  "</w:p><w:bookmarkEnd w:id=\"0\"/></w:tc>",
                  "【甲】", "值",
                  "<w:tc><w:p><w:r><w:t>一</w:t><w:br/></w:r><w:bookmarkStart w:id=\"0\" "
                  "w:name=\"c\"/><w:r><w:t>值</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"
                  "</w:tc>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The write has to check the whole text before it removes or adds a node. If it found the bad
// character halfway, a caller that caught the error would be left with a paragraph that is neither
// the old one nor the new one.
TEST(Rewrite, TextXmlCannotCarryIsRefusedBeforeAnythingChanges) {
    OpenedDocx docx(
        document_xml("<w:p><w:r><w:t>【甲】</w:t></w:r><w:bookmarkStart w:id=\"0\" "
                     "w:name=\"b\"/></w:p>"));
    auto paragraph = docx.document.body().paragraphs().at(0);
    // Kept as a string because the node is live: it would show the changed paragraph after a
    // write, and there would be nothing to compare with.
    const std::string before = xml::to_string(paragraph.node());
    // Read without a marker and written with empty options below, so neither page breaks nor hooks
    // play a part in this test.
    auto content = paragraph.content(TextReading::plain);
    // XML 1.0 does not allow U+0001, not even as a character reference. The valid letter in front
    // of it matters: a write that went piece by piece would already have put "a" into the
    // paragraph before failing.
    content.text = "a\x01";
    EXPECT_THROW(paragraph.write(content, {}), DocweaveError);
    EXPECT_EQ(xml::to_string(paragraph.node()), before);

    // U+000B is not allowed in XML either, so it has to become a w:br instead of reaching the text
    // as a character or being refused like U+0001. The same content object is used again after the
    // failed write. Its text is assigned directly, with no replacement to move the anchors, yet
    // the bookmark is still expected behind all of the new text.
    content.text = "a\vb";  // U+000B: Word's manual line break
    paragraph.write(content, {});
    EXPECT_EQ(xml::to_string(paragraph.node()),
              "<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t></w:r><w:bookmarkStart w:id=\"0\" "
              "w:name=\"b\"/></w:p>");
}

// The text A$$$page$$$B, the bookmark and 尾 make three runs: A with the page break, B, and 尾. The
// hook formats the first and throws on the second, so the result shows what happens to a run
// already done, the one at fault and one still to come.
TEST(Rewrite, AFailingHookStopsTheFormattingNotTheWriting) {
    OpenedDocx docx(
        document_xml("<w:p><w:r><w:t>【甲】</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"b\"/>"
                     "<w:r><w:t>尾</w:t></w:r></w:p>"));
    auto paragraph = docx.document.body().paragraphs().at(0);
    auto content = paragraph.content(TextReading::plain);
    // Works on the bare text, so the offsets are passed as well; the replacement is longer than
    // the placeholder (12 characters for 3), and the bookmark has to end up between B and 尾. The
    // paragraph was read without a marker, so the one in this text comes from the value alone and
    // is recognised by the write's page_marker.
    content.text = replace_every(content.text, "【甲】", "A$$$page$$$B", content.offsets);
    int runs = 0;
    // The hook's error must still reach the caller, though the paragraph is written in full. An
    // exception from this write therefore does not mean that the paragraph is unchanged, unlike
    // the refusal of bad characters above.
    EXPECT_THROW(
        paragraph.write(
            content, {.page_marker = kMarker,
                      .on_run =
                          [&](wordml::Run& run) {
                              // Throws on the second call and no other. A third call would get
                              // past this test and set a size on 尾, so the missing size there in
                              // the expected markup proves that the hook is not called again once
                              // it has failed.
                              if (++runs == 2)
                                  throw DocweaveError("refused");
                              // w:sz counts half-points, so 9 pt is expected as 18.
                              run.set_size(Length::pt(9));
                          },
                      .on_page_break = [](wordml::Run& run) { run.add_break(BreakType::page); }}),
        DocweaveError);
    // Only the run with A has a size. B and 尾 are present but unformatted, and the page break and
    // the bookmark are in their places, so a failing hook costs formatting but no content.
    EXPECT_EQ(xml::to_string(paragraph.node()),
              "<w:p><w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr><w:t>A</w:t><w:br w:type=\"page\"/>"
              "</w:r><w:r><w:t>B</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:r>"
              "<w:t>尾</w:t></w:r></w:p>");
}

}  // namespace
