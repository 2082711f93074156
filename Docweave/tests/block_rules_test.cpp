// Rows per record and blocks on a condition, through Document on real .docx files written by the
// test, saved and read back: the table's rows, merges, pictures and sections after the fill.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/package/error.h"
#include "Docweave/queue_json.h"
#include "Docweave/tests/block_fixture.h"
#include "Docweave/tests/docx_fixture.h"
#include "Docweave/tests/fill_fixture.h"
#include "Docweave/wordml/block_edit.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::test {
namespace {

using testing::document_xml;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::write_docx;
using Rows = std::vector<std::vector<std::string>>;

// Record i gets name i modulo 4 and quantity i + 1, so three records are 烏龍茶 1, 綠茶 2 and 紅茶 3, and
// a fifth would start over at the first name. The unit is left out on purpose: 【單位】 has to be
// filled by another rule.
std::vector<RowRecord> tea_records(std::size_t count) {
    static const char* kNames[] = {"烏龍茶", "綠茶", "紅茶", "普洱"};
    std::vector<RowRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
        // The name comes first in each record; the RepeatRow test below reads it back as element
        // 0.
        records.push_back({{"【品名】", kNames[i % 4]}, {"【數量】", std::to_string(i + 1)}});
    }
    return records;
}

// The own cells' texts of each row of a table, in order.
Rows rows_of(const wordml::Table& table) {
    Rows out;
    for (const auto& row : table.rows()) {
        out.emplace_back();
        // Walks the cells that the row itself holds, not grid positions. A cell spanning two
        // columns therefore gives one text, and a cell continuing a vertical merge gives its own
        // text, which is empty in these tests. Table::cell(row, column) is used where the merging
        // itself is checked.
        for (const auto cell : wordml::own_cells(row.names(), row.node())) {
            out.back().push_back(wordml::Cell(row.part(), cell).text());
        }
    }
    return out;
}

// A template with `body`, opened in a Document; `file` is where it lies.
struct Template {
    // Both members with initializers are ready before this body runs, so the template can be
    // written to file and then opened from it.
    explicit Template(const std::string& body, const std::map<std::string, std::string>& parts = {},
                      const testing::DocxLayout& layout = {}) {
        write_docx(file, document_xml(body), parts, layout);
        document = open_document(file);
    }
    // The assertions read a reopened copy, so they check what was saved and not the state in
    // memory. The copy has a name of its own beside the template.
    wordml::WordDocument filled() { return save_and_reopen(*document, folder / "filled.docx"); }

    // The folder must stay declared before file, whose initializer uses it. The document comes
    // last and so is destroyed before the folder.
    ScratchFolder folder;
    std::filesystem::path file = folder / "template.docx";
    std::unique_ptr<Docweave::Document> document;
};

TEST(RepeatRow, CopiesTheRowPerRecordAndLeavesMissingPlaceholdersToTheQueue) {
    // Zero, one and three records: the rows in order, the header row still the only header.
    for (const std::size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        // The paragraph after the table repeats the total's placeholder, to show that the ordinary
        // queue still reaches text outside the repeated row.
        Template t(invoice_table() + p("【合計】"));
        t.document->set("【合計】", "6");
        // No record has a value for 【單位】, so each copied row keeps that placeholder until the
        // queue fills it: the first record's second cell becomes "1盒".
        t.document->set("【單位】", "盒");
        t.document->repeat_row("【品名】", tea_records(count));
        t.document->execute_set();
        auto filled = t.filled();
        // With no records the item row disappears and the header and total rows are left, so the
        // expected list has count + 2 rows.
        Rows expected = {{"品名", "數量"}};
        for (std::size_t i = 0; i < count; ++i) {
            expected.push_back(
                {tea_records(count)[i][0].value.text(), std::to_string(i + 1) + "盒"});
        }
        expected.push_back({"合計", "6"});
        const auto table = first_table(filled);
        EXPECT_EQ(rows_of(table), expected);
        const auto rows = table.rows();
        const auto& names = table.names();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The total row has no w:trPr, which makes this an empty node there, and both lookups
            // below must then find nothing.
            const auto properties =
                wordml::xml::child(names, rows[i].node(), wordml::xml::kW, "trPr");
            EXPECT_EQ(bool(wordml::xml::child(names, properties, wordml::xml::kW, "tblHeader")),
                      i == 0);
            // The item rows keep their own properties.
            EXPECT_EQ(bool(wordml::xml::child(names, properties, wordml::xml::kW, "cantSplit")),
                      i > 0 && i + 1 < rows.size());
        }
        EXPECT_EQ(paragraphs(filled)[0].text(), "6");
    }
}

// A record's value can carry the same options as a call of set, and they hold for that record
// alone. The first row is written at 14 pt, while the second, which names no size, comes out at 8
// pt. The number 5 is written as the text "5".
TEST(RepeatRow, RecordValuesTakeTheSettingsOfSet) {
    Template t(tbl({tr({"【品名】", "x"})}));
    t.document->repeat_row(
        "【品名】",
        {{{"【品名】", "烏龍茶", {.new_font_size = wordml::Length::pt(14)}}}, {{"【品名】", 5}}});
    t.document->execute_set();
    auto filled = t.filled();
    const auto table = first_table(filled);
    EXPECT_EQ(rows_of(table), (Rows{{"烏龍茶", "x"}, {"5", "x"}}));
    EXPECT_EQ(table.cell(0, 0).paragraphs()[0].runs()[0].size(), wordml::Length::pt(14));
    EXPECT_EQ(table.cell(1, 0).paragraphs()[0].runs()[0].size(), wordml::Length::pt(8));
}

TEST(RepeatRow, MergedCellsStayRight) {
    // Two-row groups: the name merged down over its two rows, a note spanning both columns.
    const std::string group_first =
        tr({tc("【品名】", "<w:vMerge w:val=\"restart\"/>"), "【數量】", "【單價】"});
    // This row has two cells for three grid columns: one that continues the name's merge and a
    // note spanning the other two.
    const std::string group_second =
        tr({tc("", "<w:vMerge/>"), tc("備註：【備註】", "<w:gridSpan w:val=\"2\"/>")});
    Template t(
        tbl({tr({"品名", "數量", "單價"}), group_first, group_second, tr({"完", "", ""})}, 3));
    // The final argument, 2, makes the marker's row and the one below it a single group, so two
    // records turn two rows into four.
    t.document->repeat_row(
        "【品名】",
        {{{"【品名】", "烏龍茶"}, {"【數量】", "3"}, {"【單價】", "120"}, {"【備註】", "冷泡"}},
         {{"【品名】", "綠茶"}, {"【數量】", "1"}, {"【單價】", "90"}, {"【備註】", "熱"}}},
        2);
    t.document->execute_set();
    auto filled = t.filled();
    const auto table = first_table(filled);
    // The second row of each group lists two texts, since the spanning note is one cell.
    EXPECT_EQ(rows_of(table), (Rows{{"品名", "數量", "單價"},
                                    {"烏龍茶", "3", "120"},
                                    {"", "備註：冷泡"},
                                    {"綠茶", "1", "90"},
                                    {"", "備註：熱"},
                                    {"完", "", ""}}));
    // Each record's name cell covers its own two rows: grid (2, 0) is 烏龍茶's, (4, 0) 綠茶's.
    EXPECT_EQ(table.cell(2, 0), table.cell(1, 0));
    // Each copied group has to begin its own vertical merge. If the second copy's restart were
    // lost, 綠茶's cell would run on from 烏龍茶's and the comparison below would find them equal.
    EXPECT_EQ(table.cell(4, 0), table.cell(3, 0));
    EXPECT_NE(table.cell(3, 0), table.cell(1, 0));
    // Both grid columns under the note lead to the same cell, so the horizontal span was copied
    // too.
    EXPECT_EQ(table.cell(2, 1), table.cell(2, 2));
}

// The removed row held the start of a merge that the rows below continue. A continuation with
// nothing above it would have no cell to belong to, so the first remaining row must take over the
// restart.
TEST(RepeatRow, ZeroRecordsKeepAStartForAMergeGoingOnBelow) {
    Template t(
        tbl({tr({tc("【品名】", "<w:vMerge w:val=\"restart\"/>"), "【數量】"}),
             tr({tc("", "<w:vMerge/>"), "下一列"}), tr({tc("", "<w:vMerge/>"), "再下一列"})}));
    t.document->repeat_row("【品名】", {});
    t.document->execute_set();
    auto filled = t.filled();
    const auto table = first_table(filled);
    EXPECT_EQ(rows_of(table), (Rows{{"", "下一列"}, {"", "再下一列"}}));
    const auto merge =
        wordml::xml::descendants(table.names(), table.node(), wordml::xml::kW, "vMerge");
    // The size is checked before merge[0] is used: three merge cells went in and one left with the
    // marker's row.
    ASSERT_EQ(merge.size(), 2u);
    EXPECT_STREQ(merge[0].attribute("w:val").value(), "restart");
    // Grid position (1, 0) leads to the cell at (0, 0), so the two remaining rows still form one
    // merged cell.
    EXPECT_EQ(table.cell(1, 0), table.cell(0, 0));
}

// The marker lies in a table within a cell, and the innermost row around it is the one to repeat.
// The empty paragraph after the inner table is there because a cell must end with a paragraph.
TEST(RepeatRow, RowOfANestedTable) {
    Template t(tbl({tr(
        {"<w:tc>" + p("外") + tbl({tr({"【品名】", "【數量】"})}) + p("") + "</w:tc>", "旁"})}));
    t.document->repeat_row("【品名】", tea_records(2));
    t.document->execute_set();
    auto filled = t.filled();
    const auto outer = first_table(filled);
    // The outer table still has one row. Its first cell reads as its own two paragraphs, "外" and
    // an empty one, joined by a line feed; the nested table's text is not part of it.
    EXPECT_EQ(rows_of(outer), (Rows{{"外\n", "旁"}}));
    const auto inner = outer.cell(0, 0).node().child("w:tbl");
    // The inner table is reached through the raw node, so it is checked before a Table is built on
    // it.
    ASSERT_TRUE(inner);
    EXPECT_EQ(rows_of(wordml::Table(outer.part(), inner)), (Rows{{"烏龍茶", "1"}, {"綠茶", "2"}}));
}

// Copying a row copies its drawing, docPr id included, and these ids have to be unique within a
// document. The picture has no image data, since the extent and id are enough for this test.
TEST(RepeatRow, CopiesOfAPictureGetIdsOfTheirOwn) {
    const std::string picture =
        "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/"
        "drawingml/2006/wordprocessingDrawing\"><wp:extent cx=\"9525\" cy=\"9525\"/>"
        "<wp:docPr id=\"1\" name=\"Picture 1\"/></wp:inline></w:drawing></w:r>";
    Template t(tbl({tr(
        {"<w:tc><w:p>" + picture + "<w:r><w:t>【品名】</w:t></w:r></w:p></w:tc>", "【數量】"})}));
    t.document->repeat_row("【品名】", tea_records(3));
    t.document->execute_set();
    auto filled = t.filled();
    const auto table = first_table(filled);
    EXPECT_EQ(rows_of(table), (Rows{{"烏龍茶", "1"}, {"綠茶", "2"}, {"紅茶", "3"}}));
    // A set drops repeated ids, so three copies that had all kept id 1 would leave it with a
    // single element.
    std::set<std::string> ids;
    for (const auto properties :
         wordml::xml::descendants(table.names(), table.node(), wordml::xml::kWp, "docPr")) {
        ids.insert(properties.attribute("id").value());
    }
    EXPECT_EQ(ids.size(), 3u);  // one drawing per row, no id twice
}

TEST(RepeatRow, InAHeaderWhenTheFillTakesHeaders) {
    const std::string header = std::string("<w:hdr xmlns:w=\"") + testing::kWNamespace + "\">" +
                               tbl({tr({"【品名】", "【數量】"})}) + p("") + "</w:hdr>";
    Template t(p("本文"), {{"word/header1.xml", header}},
               {.relationships = {{"header", "header1.xml"}}});
    // The marker stands in the header alone, so the scope has to be widened before execute_set for
    // the row to be found.
    t.document->fill_scope = wordml::StoryScope::everywhere();
    t.document->repeat_row("【品名】", tea_records(2));
    t.document->execute_set();
    auto filled = t.filled();
    const auto stories = filled.stories(wordml::StoryScope::everywhere());
    // The body is the first story and the header the second, which is why the table is read from
    // stories[1].
    ASSERT_EQ(stories.size(), 2u);
    EXPECT_EQ(rows_of(stories[1].tables().at(0)), (Rows{{"烏龍茶", "1"}, {"綠茶", "2"}}));
}

// All queued rules must be checked before the first edit. Each case puts one bad rule behind two
// good ones and compares the body's markup from before and after the failed fill.
TEST(RepeatRow, BadInputFailsClearlyAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(Docweave::Document&)> queue;
        const char* message;
    };
    // In the second case the marker is in the second of the invoice's three rows, so a group of
    // three rows would need a fourth. In the last one the value holds a control character that XML
    // 1.0 cannot carry, and the message names it by its code point.
    const Case cases[] = {
        {"marker missing", [](auto& d) { d.repeat_row("【無此】", tea_records(1)); },
         "repeat_row \"【無此】\": the marker stands nowhere"},
        {"rows beyond the table", [](auto& d) { d.repeat_row("【品名】", tea_records(1), 3); },
         "runs past the end of its table"},
        {"keep_if marker missing", [](auto& d) { d.keep_if("【無此】", false); },
         "keep_if \"【無此】\": the marker stands nowhere"},
        {"bad record value",
         [](auto& d) {
             d.repeat_row("【品名】", {{{"【品名】", "a\x01"}}});
         },
         "U+0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Template t(invoice_table() + p("【合計】"));
        t.document->set("【合計】", "6");
        t.document->keep_if("【合計】", false);  // would remove a paragraph, had the fill gone on
        // Queueing stands outside the try block, so these four mistakes have to come to light in
        // execute_set and not in the call that queues them.
        c.queue(*t.document);
        const std::string before = markup(t.document->doc->body().node());
        try {
            t.document->execute_set();
            ADD_FAILURE() << "no error";
        } catch (const DocweaveError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(markup(t.document->doc->body().node()), before);
    }
    Template t(invoice_table());
    // Mistakes that need no document to be seen are refused by repeat_row itself: a group of zero
    // rows, and a record that names one placeholder twice.
    EXPECT_THROW(t.document->repeat_row("【品名】", {}, 0), DocweaveError);
    EXPECT_THROW(t.document->repeat_row("【品名】", {{{"【品名】", "a"}, {"【品名】", "b"}}}),
                 DocweaveError);
}

// ---- conditions ----

const std::string kSection =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:type w:val=\"nextPage\"/></w:sectPr>";

// A section's properties are stored in its last paragraph. Removing that paragraph with them would
// join the first section to the next, so they move to 第一節, which then ends the section.
TEST(KeepIf, RemovingAParagraphMovesItsSectionToTheParagraphBefore) {
    Template t(p("第一節") + p("折扣【折扣說明】", "<w:pPr>" + kSection + "</w:pPr>") +
               p("第二節"));
    t.document->keep_if("【折扣說明】", false);
    t.document->execute_set();
    auto filled = t.filled();
    const auto all = paragraphs(filled);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].text(), "第一節");
    EXPECT_THAT(markup(all[0].node()), HasSubstr("nextPage"));
    EXPECT_EQ(all[1].text(), "第二節");
}

TEST(KeepIf, ParagraphsThatCannotGoAreEmptiedInstead) {
    struct Case {
        const char* name;
        std::string body;
        // Counts the body's own paragraphs; those in table cells are not included.
        std::size_t paragraphs_left;
        const char* kept_markup;  // what the emptied paragraph or the one before still holds
    };
    // In the first two cases the paragraph stays as an empty one, because nothing before it can
    // take the section, or because two tables without a paragraph between them would run together.
    // In the third it does go, and its page break moves to the paragraph before.
    const Case cases[] = {
        {"section, no paragraph before",
         tbl({tr({"a", "b"})}) + p("【條件】", "<w:pPr>" + kSection + "</w:pPr>") + p("後"), 2,
         "nextPage"},
        {"between two tables",
         tbl({tr({"a", "b"})}) + p("【條件】") + tbl({tr({"c", "d"})}) + p("後"), 2, "<w:p"},
        {"page break goes to the paragraph before",
         p("前") + "<w:p><w:r><w:t>【條件】</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r></w:p>" +
             p("後"),
         2, "w:type=\"page\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Template t(c.body);
        t.document->keep_if("【條件】", false);
        t.document->execute_set();
        auto filled = t.filled();
        const auto all = paragraphs(filled);
        // The count has to hold before all[0] and all.back() are used.
        ASSERT_EQ(all.size(), c.paragraphs_left);
        // What is expected here and in the table count below depends on how the case's name
        // begins, "page" or "between", so renaming a case changes what it checks.
        EXPECT_EQ(all[0].text(), std::string(c.name).starts_with("page") ? "前" : "");
        EXPECT_THAT(markup(all[0].node()), HasSubstr(c.kept_markup));
        EXPECT_EQ(all.back().text(), "後");
        EXPECT_EQ(filled.body().tables().size(),
                  std::string(c.body).find("<w:tbl>") == std::string::npos ? 0u
                  : std::string(c.name).starts_with("between")             ? 2u
                                                                           : 1u);
    }
}

// The first marker is split over two runs, 【V at the end of a bold one and IP】 at the start of a
// plain one. Removing it must cut from both and leave the rest of each with its formatting, giving
// "VIP條款" with the bold still there.
TEST(KeepIf, TrueKeepsTheBlockAndRemovesOnlyTheMarkerKeepingFormatting) {
    Template t(
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>VIP【V</w:t></w:r><w:r><w:t>IP】條款</w:t></w:r></"
        "w:p>" +
        tbl({tr({"折扣【折扣】", "9折"})}));
    t.document->keep_if("【VIP】", true);
    // With true the scope does not matter to the result: the row stays and loses its marker, so
    // "折扣【折扣】" becomes "折扣".
    t.document->keep_if("【折扣】", true, BlockScope::row);
    t.document->execute_set();
    auto filled = t.filled();
    const auto first = paragraphs(filled)[0];
    EXPECT_EQ(first.text(), "VIP條款");
    EXPECT_THAT(markup(first.node()), HasSubstr("<w:b/>"));
    EXPECT_EQ(rows_of(first_table(filled)), (Rows{{"折扣", "9折"}}));
}

// The same false value removes as much as the scope says: the middle row of the first table, and
// the whole of the second table though its marker is in one cell. The paragraphs 中 and 後 around
// the second table stay.
TEST(KeepIf, FalseRemovesTheRowOrTheTable) {
    Template t(tbl({tr({"品名", "數量"}), tr({"折扣【折扣】", "9折"}), tr({"合計", "6"})}) +
               p("中") + tbl({tr({"贈品【贈品】", "1"})}) + p("後"));
    t.document->keep_if("【折扣】", false, BlockScope::row);
    t.document->keep_if("【贈品】", false, BlockScope::table);
    t.document->execute_set();
    auto filled = t.filled();
    ASSERT_EQ(filled.body().tables().size(), 1u);
    EXPECT_EQ(rows_of(first_table(filled)), (Rows{{"品名", "數量"}, {"合計", "6"}}));
    const auto all = paragraphs(filled);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].text(), "後");
}

// A table cell must hold at least one paragraph, so the marker's paragraph is emptied instead of
// removed and the row keeps both its cells.
TEST(KeepIf, RemovingACellsOnlyParagraphLeavesAnEmptyOne) {
    Template t(tbl({tr({"【條件】", "b"})}));
    t.document->keep_if("【條件】", false);
    t.document->execute_set();
    auto filled = t.filled();
    EXPECT_EQ(rows_of(first_table(filled)), (Rows{{"", "b"}}));
    EXPECT_EQ(first_table(filled).cell(0, 0).paragraphs().size(), 1u);
}

// A header needs some block content too, so its last paragraph is emptied in the same way as a
// cell's.
TEST(KeepIf, RemovingAHeadersOnlyParagraphLeavesAnEmptyOne) {
    const std::string header = std::string("<w:hdr xmlns:w=\"") + testing::kWNamespace + "\">" +
                               p("機密【機密】") + "</w:hdr>";
    Template t(p("本文"), {{"word/header1.xml", header}},
               {.relationships = {{"header", "header1.xml"}}});
    t.document->fill_scope = wordml::StoryScope::everywhere();
    t.document->keep_if("【機密】", false);
    t.document->execute_set();
    auto filled = t.filled();
    const auto stories = filled.stories(wordml::StoryScope::everywhere());
    ASSERT_EQ(stories.size(), 2u);
    const auto left = stories[1].paragraphs();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text(), "");
}

// ---- listings and the queue ----

TEST(ShowMarkers, ReportsTheRowsFoundAndNamesAMissingMarker) {
    Template t(invoice_table() + p("折扣【折扣說明】"));
    t.document->repeat_row("【品名】", tea_records(1));
    t.document->keep_if("【折扣說明】", false);
    const auto markers = t.document->show_markers();
    // The listing is keyed by marker. Each key holds a list of the places found, from which the
    // checks below take the first.
    ASSERT_EQ(markers.size(), 2u);
    const auto& row = markers.find("【品名】")->at(0);
    EXPECT_EQ(row.rule, "repeat_row");
    EXPECT_EQ(row.part, "word/document.xml");
    // Rows are counted from one here: the item row comes second, after the header. The next check
    // is the size of the group, not a position.
    EXPECT_EQ(row.row, 2u);
    EXPECT_EQ(row.rows, 1u);
    // The texts still show the placeholders, because the listing looks up the rows without filling
    // them.
    EXPECT_THAT(row.texts, ElementsAre("【品名】", "【數量】【單位】"));
    EXPECT_THAT(markers.find("【折扣說明】")->at(0).texts, ElementsAre("折扣【折扣說明】"));
    // One marker that cannot be found makes the whole listing fail, although the other two were
    // found a moment ago.
    t.document->keep_if("【無】", true);
    EXPECT_THROW(
        {
            try {
                // The inner handler checks that the message quotes the marker and then throws
                // again, so that EXPECT_THROW still sees the error and its type.
                t.document->show_markers();
            } catch (const DocweaveError& error) {
                EXPECT_THAT(error.what(), HasSubstr("\"【無】\""));
                throw;
            }
        },
        DocweaveError);
}

TEST(QueueJson, ReadsRepeatedRowsAndConditions) {
    // One array may mix all three kinds of entry. The key "old", "repeat_row" or "keep_if" decides
    // which of the queue's lists an entry goes to.
    const auto queue = parse_queue(R"([
        {"old": "【合計】", "new": 6},
        {"repeat_row": "【品名】", "rows": 2, "records": [
            {"【品名】": "烏龍茶", "【數量】": 3},
            {"【品名】": {"new": "綠茶", "new_font_size": 12}}]},
        {"keep_if": "【折扣】", "value": false, "scope": "row"}])");
    ASSERT_EQ(queue.replacements.size(), 1u);
    ASSERT_EQ(queue.repeats.size(), 1u);
    EXPECT_EQ(queue.repeats[0].rows, 2u);
    ASSERT_EQ(queue.repeats[0].records.size(), 2u);
    // A record's value may be written plainly, as the number 3 here, or as an object with "new"
    // and options, as in the next check.
    EXPECT_EQ(queue.repeats[0].records[0][1].value.text(), "3");
    EXPECT_EQ(queue.repeats[0].records[1][0].options.new_font_size, wordml::Length::pt(12));
    ASSERT_EQ(queue.conditions.size(), 1u);
    EXPECT_FALSE(queue.conditions[0].value);
    EXPECT_EQ(queue.conditions[0].scope, BlockScope::row);
    // parse_queue_json refuses a condition, so a queue with such entries has to go through
    // parse_queue.
    EXPECT_THROW(parse_queue_json(R"([{"keep_if": "a", "value": true}])"), DocweaveError);
}

// Entries and records are counted from zero in the messages: the bad record in the second entry is
// reported as "queue entry 1, record 0". A plain value is treated as if given under "new", so an
// array in its place is reported under that key.
TEST(QueueJson, BadRepeatsAndConditionsNameTheEntryAndKey) {
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"repeat_row": "a", "records": {"a": 1}}])",
         "queue entry 0, key \"records\": expected an array"},
        {R"([{"repeat_row": "a"}])", "queue entry 0: key \"records\" is missing"},
        {R"([{"old": "x", "new": "y"}, {"repeat_row": "a", "records": [1]}])",
         "queue entry 1, record 0: expected an object"},
        {R"([{"repeat_row": "a", "records": [{"a": [1]}]}])",
         "record 0, placeholder \"a\", key \"new\""},
        {R"([{"repeat_row": "a", "rows": 0, "records": []}])", "key \"rows\""},
        {R"([{"keep_if": "a"}])", "key \"value\" (true or false) is missing"},
        {R"([{"keep_if": "a", "value": true, "scope": "cell"}])", "key \"scope\": expected one of"},
        {R"([{"keep_if": "a", "value": true, "old": "b", "new": "c"}])", "not several"},
    };
    // The expected message is compared as a substring, so a case may give just the part that tells
    // its error from the others.
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(json);
        try {
            parse_queue(json);
            ADD_FAILURE() << "no error";
        } catch (const DocweaveError& error) {
            EXPECT_THAT(error.what(), HasSubstr(message));
        }
    }
}

}  // namespace
}  // namespace docweave::test
