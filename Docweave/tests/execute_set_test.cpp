// execute_set on templates written from literal markup: this body in, these replacements
// queued, execute_set, this body out (as saved and read back). The body pass rewrites each
// paragraph holding a placeholder from its accepted text; the table pass fills each cell once,
// its paragraphs joined by line breaks.
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/package/package.h"
#include "Docweave/placeholder_text.h"
#include "Docweave/tests/docx_fixture.h"
#include "Docweave/tests/fill_fixture.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::test {
namespace {

namespace xml = wordml::xml;
using wordml::Length;
using wordml::ParagraphAlignment;

using Document = Docweave::Document;

// One replacement queued with Document::set.
struct Queued {
    const char* placeholder;
    const char* value;
    // An entry that leaves this out gets the formatting spelled out in kDefaultRun and kCentered.
    SetOptions options{};
};

// One row of the suites below. Markup is compared as text, so out must match in attribute order
// and in where runs begin and end, not just in the words shown.
struct FillCase {
    // Becomes the suffix of the test's name, so it must be unique within its suite and use only
    // letters, digits and underscores.
    const char* name;
    std::string in;  // the body's blocks
    // Order counts: entries are queued as listed, and later ones override the formatting of
    // earlier ones in the same paragraph or cell.
    std::vector<Queued> queue;
    std::string out;  // the body's blocks after execute_set, as saved
    int passes = 1;   // how many times execute_set runs
    // execute_set throws DocweaveError; `out` is what it leaves (it rolls nothing back)
    bool refused = false;
};
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

// The body's blocks (all but the section properties) of `file`.
std::string body_blocks(const std::filesystem::path& file) {
    // Reopening the file shows what save really wrote, not the state of the document object that
    // was filled.
    auto document = wordml::WordDocument::open(file);
    const auto& names = document.body().names();
    std::string blocks;
    for (auto node : document.body().node().children()) {
        // Section properties are a child of the body next to its blocks; leaving them out lets a
        // case list its blocks alone.
        if (!xml::is(names, node, xml::kW, "sectPr")) {
            blocks += markup(node);
        }
    }
    return blocks;
}

// Writes a template of the case's body, queues the case's replacements, runs execute_set,
// saves and reads the body back.
std::string filled(const FillCase& c) {
    // Declared first and so destroyed last: the folder outlives the document opened from it.
    ScratchFolder folder;
    testing::write_docx(folder / "template.docx", testing::document_xml(c.in));
    const auto document = open_document(folder / "template.docx");
    // The list order becomes the order of replacement. With 【名稱】 ahead of 名稱, the text is already
    // 客戶：甲公司 when the shorter one has its turn, so it matches nothing and its 20 points are not
    // applied; the run keeps 11 points, written as 22.
    for (const Queued& q : c.queue) {
        document->set(q.placeholder, q.value, q.options);
    }
    // Each pass works on the result of the one before with the same queue: 【自】 becomes 前【自】後 after
    // one pass and 前前【自】後後 after two.
    for (int pass = 0; pass < c.passes; ++pass) {
        // EXPECT_THROW lets the function go on, so the half-filled document is still saved and
        // compared. In the refused case a colour component of 300 passes set and is rejected only
        // here. By then the first paragraph is finished, the second already reads A與【乙】 with the
        // default font, size and centring but no colour, and the third is as it was in the
        // template.
        if (c.refused) {
            EXPECT_THROW(document->execute_set(), DocweaveError);
        } else {
            document->execute_set();
        }
    }
    document->doc->save(folder / "filled.docx");
    return body_blocks(folder / "filled.docx");
}

class Fill : public ::testing::TestWithParam<FillCase> {};

// The cases also pin where runs end. A line feed in a value stays inside its run, a page break
// closes its run, and a line break or tab that had its own run in the template gets one again with
// the new formatting. Text of adjoining runs is merged, as with the three runs that share 【客戶名稱】
// in kSplitRuns.
TEST_P(Fill, WritesTheBodyAsExpected) {
    EXPECT_EQ(filled(GetParam()), GetParam().out);
}

// What a queued value gets by default: its run in Calibri (標楷體 for Chinese) at 8 points,
// its paragraph centred.
const std::string kDefaultRun =
    "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"標楷體\"/>"
    "<w:sz w:val=\"16\"/></w:rPr>";
// The default alignment counts as a setting like any other, so it also replaces an alignment the
// template had: kStyled starts out right-aligned and ends up centred.
const std::string kCentered = "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
// Paragraphs without a queued placeholder: execute_set leaves them as they are.
const std::string kUntouched =
    "<w:p><w:r><w:t>不變</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>文字</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>【甲】</w:t></w:r></w:p>";
// A styled paragraph: style, spacing, indent and alignment, one placeholder.
const std::string kStyled =
    "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:spacing w:before=\"480\" w:after=\"240\"/>"
    "<w:ind w:left=\"720\"/><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>【己】</w:t></w:r></w:p>";
// A placeholder split over three runs in different fonts, after bold text.
const std::string kSplitRuns =
    "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>買受人：</w:t></w:r><w:r><w:rPr><w:rFonts "
    "w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Arial\"/></w:rPr><w:t>【客</w:t></w:r>"
    "<w:r><w:rPr><w:rFonts w:ascii=\"標楷體\" w:hAnsi=\"標楷體\" w:eastAsia=\"標楷體\"/><w:sz "
    "w:val=\"28\"/></w:rPr><w:t>戶名</w:t></w:r><w:r><w:rPr><w:rFonts w:ascii=\"Times New "
    "Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"Times New Roman\"/><w:i/></w:rPr>"
    "<w:t>稱】</w:t></w:r><w:r><w:t>。</w:t></w:r></w:p>";
// The value queued for this contains 【自】 again. Replacing until no placeholder was left would not
// end, so one insertion per call is the rule held here.
const std::string kSelfContaining = "<w:p><w:r><w:t>【自】</w:t></w:r></w:p>";

// The markup gives sizes in half points and indents and line spacing in twentieths of a point: 13
// points become 26, an indent of 18 becomes 360, a spacing of 22.5 becomes 450. Run formatting is
// replaced whole, while paragraph formatting adds up. In 【甲】與【乙】 the first entry brings an indent
// of 12 (240), red and 10 points; the second names neither colour nor indent, so the run ends at
// 14 points (28) without red, but the paragraph keeps its 240. The next paragraph holds only 【甲】
// and stays red at 20.
INSTANTIATE_TEST_SUITE_P(
    BodyPass, Fill,
    ::testing::Values(
        FillCase{"a_placeholder_split_over_runs_in_different_fonts_becomes_one_run_of_its_settings",
                 kSplitRuns,
                 {{"【客戶名稱】", "王小明"}},
                 "<w:p>" + kCentered + "<w:r>" + kDefaultRun +
                     "<w:t>買受人：王小明。</w:t></w:r></w:p>"},
        FillCase{
            "every_placeholder_of_a_paragraph_is_applied_and_the_later_formatting_wins",
            "<w:p><w:r><w:t>【甲】與【乙】</w:t></w:r></w:p>"
            "<w:p><w:r><w:t>【甲】、【甲】、尾</w:t></w:r></w:p>",
            {{"【甲】",
              "A",
              {.new_font_size = Length::pt(10), .left_indent = 12, .font_color = {{255, 0, 0}}}},
             {"【乙】", "B", {.new_font_size = Length::pt(14)}}},
            "<w:p><w:pPr><w:ind w:left=\"240\"/><w:jc w:val=\"center\"/></w:pPr>"
            "<w:r><w:rPr>"
            "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"標楷體\"/>"
            "<w:sz w:val=\"28\"/></w:rPr><w:t>A與B</w:t></w:r></w:p><w:p>"
            "<w:pPr><w:ind w:left=\"240\"/><w:jc w:val=\"center\"/></w:pPr><w:r>"
            "<w:rPr>"
            "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"標楷體\"/>"
            "<w:color w:val=\"FF0000\"/><w:sz w:val=\"20\"/></w:rPr><w:t>A、A、尾"
            "</w:t></w:r></w:p>"},
        FillCase{"page_break_markers_become_page_breaks_and_a_held_page_break_stays",
                 "<w:p><w:r><w:t>分頁前【分頁】分頁後</w:t></w:r></w:p>"
                 "<w:p><w:r><w:t>前【丙】</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r><w:r>"
                 "<w:t>後</w:t></w:r></w:p>",
                 {{"【分頁】", "A$$$page$$$B"}, {"【丙】", "C"}},
                 "<w:p>" + kCentered + "<w:r>" + kDefaultRun +
                     "<w:t>分頁前A</w:t><w:br w:type=\"page\"/></w:r><w:r>" + kDefaultRun +
                     "<w:t>B分頁後</w:t></w:r></w:p><w:p>" + kCentered + "<w:r>" + kDefaultRun +
                     "<w:t>前C</w:t><w:br w:type=\"page\"/></w:r><w:r>" + kDefaultRun +
                     "<w:t>後</w:t></w:r></w:p>"},
        FillCase{"tracked_changes_are_accepted_in_a_rewritten_paragraph",
                 "<w:p><w:ins w:id=\"1\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r>"
                 "<w:t>插入</w:t></w:r></w:ins><w:del w:id=\"2\" w:author=\"A\" "
                 "w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText>刪除</w:delText></w:r></w:del>"
                 "<w:r><w:t>【丁】</w:t></w:r></w:p>",
                 {{"【丁】", "D"}},
                 "<w:p>" + kCentered + "<w:r>" + kDefaultRun + "<w:t>插入D</w:t></w:r></w:p>"},
        FillCase{"line_feeds_of_values_become_line_breaks_and_survive_a_later_placeholder",
                 "<w:p><w:r><w:t>【多行】</w:t></w:r></w:p>"
                 "<w:p><w:r><w:t>【換行甲】與【換行乙】</w:t></w:r></w:p>",
                 {{"【多行】", "一\n二"}, {"【換行甲】", "三\n四"}, {"【換行乙】", "五"}},
                 "<w:p>" + kCentered + "<w:r>" + kDefaultRun +
                     "<w:t>一</w:t><w:br/><w:t>二</w:t></w:r></w:p><w:p>" + kCentered + "<w:r>" +
                     kDefaultRun + "<w:t>三</w:t><w:br/><w:t>四與五</w:t></w:r></w:p>"},
        FillCase{"template_line_breaks_and_tabs_keep_their_places_and_untouched_paragraphs_stay",
                 "<w:p><w:r><w:t>上</w:t></w:r><w:r><w:br/></w:r><w:r><w:t>下【戊】</w:t></w:r>"
                 "<w:r><w:tab/></w:r><w:r><w:t>尾</w:t></w:r></w:p>" +
                     kUntouched,
                 {{"【戊】", "E"}},
                 "<w:p>" + kCentered + "<w:r>" + kDefaultRun + "<w:t>上</w:t></w:r><w:r>" +
                     kDefaultRun + "<w:br/></w:r><w:r>" + kDefaultRun +
                     "<w:t>下E</w:t></w:r><w:r>" + kDefaultRun + "<w:tab/></w:r><w:r>" +
                     kDefaultRun + "<w:t>尾</w:t></w:r></w:p>" + kUntouched},
        FillCase{"a_shorter_placeholder_covered_by_a_longer_ones_value_leaves_the_text_alone",
                 "<w:p><w:r><w:t>客戶：【名稱】</w:t></w:r></w:p>",
                 {{"【名稱】", "甲公司", {.new_font_size = Length::pt(11)}},
                  {"名稱", "乙", {.new_font_size = Length::pt(20)}}},
                 "<w:p>" + kCentered +
                     "<w:r><w:rPr>"
                     "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"標楷體\"/>"
                     "<w:sz w:val=\"22\"/></w:rPr><w:t>客戶：甲公司</w:t></w:r></w:p>"},
        FillCase{"paragraph_properties_the_settings_do_not_touch_stay",
                 kStyled,
                 {{"【己】", "F"}},
                 "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>"
                 "<w:spacing w:before=\"480\" w:after=\"240\"/><w:ind w:left=\"720\"/>"
                 "<w:jc w:val=\"center\"/></w:pPr><w:r>" +
                     kDefaultRun + "<w:t>F</w:t></w:r></w:p>"},
        FillCase{"indent_spacing_alignment_fonts_and_colour_are_written_when_given",
                 kStyled,
                 {{"【己】",
                   "F",
                   {.new_font_name = "Arial",
                    .new_font_name_Chinese = "Microsoft JhengHei",
                    .new_font_size = Length::pt(13),
                    .new_alignment = ParagraphAlignment::justify,
                    .left_indent = 18,
                    .line_spacing = 22.5,
                    .font_color = {{0, 128, 255}}}}},
                 "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>"
                 "<w:spacing w:before=\"480\" w:after=\"240\" w:line=\"450\" w:lineRule=\"exact\"/>"
                 "<w:ind w:left=\"360\"/><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr>"
                 "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Microsoft JhengHei\"/>"
                 "<w:color w:val=\"0080FF\"/><w:sz w:val=\"26\"/></w:rPr><w:t>F</w:t>"
                 "</w:r></w:p>"},
        FillCase{"a_value_holding_its_own_placeholder_is_inserted_once_per_call",
                 kSelfContaining,
                 {{"【自】", "前【自】後"}},
                 "<w:p>" + kCentered + "<w:r>" + kDefaultRun + "<w:t>前【自】後</w:t></w:r></w:p>"},
        FillCase{
            "the_queue_stays_so_a_second_call_applies_the_value_again",
            kSelfContaining,
            {{"【自】", "前【自】後"}},
            "<w:p>" + kCentered + "<w:r>" + kDefaultRun + "<w:t>前前【自】後後</w:t></w:r></w:p>",
            2},
        FillCase{"nothing_changes_for_an_empty_queue", kUntouched, {}, kUntouched},
        FillCase{"nothing_changes_for_an_absent_placeholder",
                 kUntouched,
                 {{"【不存在】", "X"}},
                 kUntouched},
        FillCase{"the_empty_placeholder_marks_no_spot", kUntouched, {{"", "X"}}, kUntouched},
        FillCase{"a_rejected_setting_stops_the_walk_without_rolling_back",
                 kSplitRuns + "<w:p><w:r><w:t>【甲】與【乙】</w:t></w:r></w:p>"
                              "<w:p><w:r><w:t>【甲】、【甲】、尾</w:t></w:r></w:p>",
                 {{"【客戶名稱】", "王"}, {"【甲】", "A", {.font_color = {{300, 0, 0}}}}},
                 "<w:p>" + kCentered + "<w:r>" + kDefaultRun +
                     "<w:t>買受人：王。</w:t></w:r></w:p><w:p>" + kCentered + "<w:r>" +
                     kDefaultRun +
                     "<w:t>A與【乙】</w:t></w:r></w:p><w:p><w:r><w:t>"
                     "【甲】、【甲】、尾</w:t></w:r></w:p>",
                 1,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// A table of three grid columns around `rows`.
std::string table(const std::string& rows) {
    // Three columns give the merged case something to span: if a cell with a gridSpan of 3 were
    // filled once per column, its text would read XXX【合併】 instead of X【合併】. The rows go in as they
    // are, with no check that they fill the grid. The expected strings write the grid out in full,
    // so a change to the widths here has to be repeated there.
    return "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/><w:gridCol "
           "w:w=\"3000\"/></w:tblGrid>" +
           rows + "</w:tbl>";
}

// Formatting comes from the last placeholder found in the cell: AB ends at 14 points,
// right-aligned, without the red of 【甲】. $$$page$$$ is plain text here, unlike in the body pass.
// The first __remark__ starts a run in the remark size with the same fonts and colour, and further
// markers just vanish, so a__remark__b__remark__c gives a at 8 points and bc at 6, written as 16
// and 12. 【甲】 is queued before 【鏈】, so the 【甲】 that 【鏈】 turns into stays, as does the one in the
// nested table.
INSTANTIATE_TEST_SUITE_P(
    TablePass, Fill,
    ::testing::Values(
        FillCase{"a_cell_with_two_placeholders_ends_with_the_later_settings",
                 table("<w:tr><w:tc><w:p><w:r><w:t>【甲】【乙】</w:t></w:r></w:p></w:tc></w:tr>"),
                 {{"【甲】", "A", {.new_font_size = Length::pt(10), .font_color = {{255, 0, 0}}}},
                  {"【乙】",
                   "B",
                   {.new_font_size = Length::pt(14), .new_alignment = ParagraphAlignment::right}}},
                 "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
                 "<w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:p><w:pPr>"
                 "<w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr>"
                 "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"標楷體\"/>"
                 "<w:sz w:val=\"28\"/></w:rPr><w:t>AB</w:t></w:r></w:p></w:tc>"
                 "</w:tr></w:tbl>"},
        FillCase{"a_page_marker_stays_literal_and_paragraphs_become_line_breaks",
                 table("<w:tr><w:tc><w:p><w:r><w:t>【分頁】</w:t></w:r></w:p></w:tc><w:tc><w:p>"
                       "<w:r><w:t>第一段</w:t></w:r></w:p><w:p><w:r><w:t>【丙】</w:t></w:r></w:p>"
                       "</w:tc></w:tr>"),
                 {{"【分頁】", "A$$$page$$$B"}, {"【丙】", "C"}},
                 "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
                 "<w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:p>" +
                     kCentered + "<w:r>" + kDefaultRun +
                     "<w:t>A$$$page$$$B</w:t></w:r></w:p></w:tc><w:tc><w:p>" + kCentered + "<w:r>" +
                     kDefaultRun +
                     "<w:t>第一段</w:t><w:br/><w:t>C</w:t></w:r></w:p></w:tc></w:tr>"
                     "</w:tbl>"},
        FillCase{"merged_cells_are_filled_once_whatever_they_span",
                 table("<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr><w:p><w:r>"
                       "<w:t>【合併】</w:t></w:r></w:p></w:tc></w:tr>"
                       "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r>"
                       "<w:t>【縱】</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc>"
                       "</w:tr><w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:p/>"
                       "</w:tc><w:tc><w:p/></w:tc></w:tr>"),
                 {{"【合併】", "X【合併】"}, {"【縱】", "Y【縱】"}},
                 "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
                 "<w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:tcPr>"
                 "<w:gridSpan w:val=\"3\"/></w:tcPr><w:p>" +
                     kCentered + "<w:r>" + kDefaultRun +
                     "<w:t>X【合併】</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:tc>"
                     "<w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p>" +
                     kCentered + "<w:r>" + kDefaultRun +
                     "<w:t>Y【縱】</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc><w:tc>"
                     "<w:p/></w:tc></w:tr><w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr>"
                     "<w:p/></w:tc><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr>"
                     "</w:tbl>"},
        FillCase{
            "a_remark_marker_splits_the_run_into_a_remark_run_of_its_own_size",
            table("<w:tr><w:tc><w:p><w:r><w:t>【備註】</w:t></w:r></w:p></w:tc><w:tc><w:p>"
                  "<w:r><w:t>【多備註】</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r>"
                  "<w:t>【丙】</w:t></w:r></w:p></w:tc></w:tr>"),
            {{"【備註】",
              "主文__remark__附註",
              {.new_font_size = Length::pt(12),
               .font_color = {{0, 0, 255}},
               .remark_new_font_size = Length::pt(8)}},
             {"【多備註】", "a__remark__b__remark__c", {.remark_new_font_size = Length::pt(6)}},
             {"【丙】", "C"}},
            "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
            "<w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:p>" +
                kCentered +
                "<w:r><w:rPr>"
                "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"標楷體\"/>"
                "<w:color w:val=\"0000FF\"/><w:sz w:val=\"24\"/></w:rPr><w:t>主文"
                "</w:t></w:r><w:r><w:rPr>"
                "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"標楷體\"/>"
                "<w:color w:val=\"0000FF\"/><w:sz w:val=\"16\"/></w:rPr><w:t>附註"
                "</w:t></w:r></w:p></w:tc><w:tc><w:p>" +
                kCentered + "<w:r>" + kDefaultRun +
                "<w:t>a</w:t></w:r><w:r><w:rPr>"
                "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"標楷體\"/>"
                "<w:sz w:val=\"12\"/></w:rPr><w:t>bc</w:t></w:r></w:p></w:tc><w:tc>"
                "<w:p>" +
                kCentered + "<w:r>" + kDefaultRun +
                "<w:t>C</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"},
        FillCase{"a_value_holding_a_later_placeholder_and_nested_tables_are_not_filled_again",
                 table("<w:tr><w:tc><w:p><w:r><w:t>【鏈】</w:t></w:r></w:p></w:tc><w:tc><w:tbl>"
                       "<w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r>"
                       "<w:t>內【甲】</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc><w:tc>"
                       "<w:p/></w:tc></w:tr>"),
                 {{"【甲】", "A"}, {"【鏈】", "【甲】"}},
                 "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
                 "<w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:p>" +
                     kCentered + "<w:r>" + kDefaultRun +
                     "<w:t>【甲】</w:t></w:r></w:p></w:tc><w:tc><w:tbl><w:tblGrid>"
                     "<w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>"
                     "內【甲】</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc>"
                     "<w:tc><w:p/></w:tc></w:tr></w:tbl>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The header is not the body: the default scope leaves it as it is.
TEST(ExecuteSet, LeavesTheHeaderAlone) {
    ScratchFolder folder;
    // Holds the same placeholder as the body, so a fill that reached beyond the body would show.
    const std::string header =
        std::string(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr "
            "xmlns:w=\"") +
        testing::kWNamespace + "\"><w:p><w:r><w:t>頁首【甲】</w:t></w:r></w:p></w:hdr>";
    // rId10 in the section properties is the id write_docx gives to the first entry of
    // relationships; the two must agree or the header is not attached to the section.
    testing::write_docx(folder / "template.docx",
                        testing::document_xml("<w:p><w:r><w:t>【甲】</w:t></w:r></w:p><w:sectPr>"
                                              "<w:headerReference w:type=\"default\" "
                                              "r:id=\"rId10\"/></w:sectPr>"),
                        {{"word/header1.xml", header}},
                        {.relationships = {{"header", "header1.xml"}}});
    const auto document = open_document(folder / "template.docx");
    document->set("【甲】", "A");
    document->execute_set();
    document->doc->save(folder / "filled.docx");
    // The part is compared byte for byte, so even writing it out again in a different but
    // equivalent form would fail.
    EXPECT_EQ(Package::open(folder / "filled.docx").read_part("word/header1.xml"), header);
}

TEST(ExecuteSet, FailsBeforeTouchingAnythingWithoutAnOpenTemplate) {
    Document document;
    // Queueing needs no open template; only execute_set does, and it has to report that as a
    // DocweaveError.
    document.set("【甲】", "A");
    EXPECT_THROW(document.execute_set(), DocweaveError);
}

}  // namespace

// Both ways of finding which placeholders a text holds must agree with searching the text for
// each placeholder on its own, for short queues and for queues long enough that the size-chosen
// method is the one pass.
TEST(PlaceholderScan, AgreesWithSearchingEachPlaceholder) {
    // Owns the text that the views in the long queue point to, so it must outlive queues and stay
    // unchanged once they are built.
    std::vector<std::string> long_queue;
    for (std::size_t i = 0; i < PlaceholderScan::kOnePassFrom; ++i) {
        // The numbers are not padded, so 【欄位1】 and 【欄位19】 share a beginning and are told apart
        // only at the closing bracket.
        long_queue.push_back("【欄位" + std::to_string(i) + "】");
    }
    struct Case {
        const char* name;
        std::vector<std::string_view> placeholders;
    };
    // The mixed queue puts the awkward relations together: placeholders that begin others ({a} and
    // {a}b), that lie inside others (b in ab), an empty one and a repeated one. Results are
    // indexes into this list, and both copies of a repeated entry count, so the text ab must give
    // 7, 8 and 10, and {a}b must give 3, 4 and 8.
    const std::vector<Case> queues = {
        {"mixed",
         {"【欄位01】", "【欄位02】", "【欄位01】尾", "{a}", "{a}b", "x", "", "ab", "b", "】",
          "ab"}},
        {"long", {long_queue.begin(), long_queue.end()}},
    };
    // These cover the empty text, texts shorter than most placeholders, one that breaks off inside
    // a placeholder (【欄位0) and one with only its closing bracket.
    std::vector<std::string> texts = {"", "x", "a", "【欄位01】", "前【欄位02】後", "{a}", "{a}b",
                                      "{a}{a}b", "…【欄位01】尾", "ab", "【欄位0", "中文】",
                                      "【欄位199】", "【欄位1】【欄位19】",
                                      // later placeholders first, and repeated
                                      "】ab【欄位02】{a}x【欄位01】【欄位02】"};
    // and texts put together from pieces of the placeholders, where the one pass's windows
    // meet partial matches at every distance
    std::mt19937 random(7);
    // The generator has a fixed seed and is used through a plain remainder, not a library
    // distribution whose results may differ between implementations, so a failing text comes up
    // again on every run.
    const std::string_view pieces[] = {"【", "欄位", "0", "1",  "2", "9",  "】", "a",
                                       "b",  "{",    "}", "尾", "x", "中", "…"};
    for (int i = 0; i < 300; ++i) {
        std::string text;
        // The length is drawn once, from 0 to 13 pieces, so some of the texts may be empty.
        for (auto count = random() % 14; count > 0; --count) {
            text += pieces[random() % std::size(pieces)];
        }
        texts.push_back(std::move(text));
    }
    using Method = PlaceholderScan::Method;
    for (const auto& [name, placeholders] : queues) {
        for (const auto method : {Method::search_each, Method::one_pass, Method::by_size}) {
            // One scan serves all texts of a round, so anything find_in carried over from one text
            // to the next would show as a mismatch.
            const PlaceholderScan scan(placeholders, method);
            // Reused without clearing, so find_in has to replace the contents; appending would
            // leave the indexes of the previous text in front.
            std::vector<std::size_t> found;
            for (const std::string_view text : texts) {
                scan.find_in(text, found);
                std::vector<std::size_t> expected;
                for (std::size_t i = 0; i < placeholders.size(); ++i) {
                    // Searching for an empty string succeeds at position 0 in any text, so without
                    // this check the empty placeholder would be expected everywhere. The loop also
                    // fixes the form of the result: ascending indexes, each listed once however
                    // often its placeholder occurs.
                    if (!placeholders[i].empty() &&
                        text.find(placeholders[i]) != std::string_view::npos) {
                        expected.push_back(i);
                    }
                }
                // The generated texts have no name of their own, so the message prints the text
                // along with the queue and the method.
                EXPECT_EQ(found, expected) << name << " queue, method " << static_cast<int>(method)
                                           << ", text \"" << text << "\"";
            }
        }
    }
}

}  // namespace docweave::test
