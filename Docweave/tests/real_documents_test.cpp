// execute_set and the listings on the documents people really have (write_rich_document): the
// main part found through the package relationships, nothing but the placeholders lost in a
// fill, placeholders beyond the body on request, comments and processing instructions kept, and
// values no document can carry refused before anything changes. Results are read from the
// saved files.
#include <cstdio>
#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/tests/docx_fixture.h"
#include "Docweave/tests/fill_fixture.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::test {
namespace {

namespace xml = wordml::xml;
using ::testing::HasSubstr;
using ::testing::Not;
using Document = Docweave::Document;

// Runs fills and listings on documents rich in structure, with fields, links, notes, content
// controls, headers and nested tables, and checks both what changes and what must stay.
// RichDocument has its document open and its values queued before each test, while ShapesDocument
// only writes its template, so its tests open and queue for themselves. Results are mostly read
// from the reopened file or from the raw parts of the zip. The last tests queue values that XML
// can't hold and require an error that names the placeholder.
class RichDocument : public ::testing::Test {
  protected:
    // The file has to be written before it is opened. Nothing is filled yet, so a test can still
    // change fill_scope before it calls fill().
    void SetUp() override {
        write_rich_document(template_file());
        document = open_document(template_file());
        queue_rich_values(*document);
    }
    std::filesystem::path template_file() const { return folder / "rich.docx"; }
    std::filesystem::path filled_file() const { return folder / "filled.docx"; }
    // Fills with the queue, saves, and opens the saved file again.
    wordml::WordDocument fill() {
        // The result goes to a second file, which leaves the template on disk for the tests that
        // compare the two.
        document->execute_set();
        return save_and_reopen(*document, filled_file());
    }

    // Declared before document, so it is destroyed after it.
    ScratchFolder folder;
    std::unique_ptr<Document> document;
};

// Joins only the w:t elements below node, at any depth. Tabs, breaks and field codes are left out
// and paragraphs run together, so the result can differ from a paragraph's own text().
std::string text_of(const xml::Namespaces& names, pugi::xml_node node) {
    std::string out;
    for (auto t : xml::descendants(names, node, xml::kW, "t")) {
        out += t.text().get();
    }
    return out;
}

TEST_F(RichDocument, MainPartNamedByThePackageRelationshipsIsFilledAndSaved) {
    auto filled = fill();
    EXPECT_EQ(filled.main_part_name(), "word/document2.xml");
    const auto saved = testing::read_zip(filled_file());
    // A save that assumed the usual name would leave a second main part here.
    EXPECT_FALSE(saved.contains("word/document.xml"));
    EXPECT_THAT(saved.at("word/document2.xml"), HasSubstr("整句甲值。"));
    // Filling in text needs no new relationship, so this part must come back byte for byte.
    EXPECT_EQ(saved.at("word/_rels/document2.xml.rels"),
              testing::read_zip(template_file()).at("word/_rels/document2.xml.rels"));
}

TEST_F(RichDocument, AFillKeepsEveryObjectContainerAndNestedTable) {
    auto filled = fill();
    const auto all = paragraphs(filled);
    const auto& names = all[0].names();
    // Looks at direct children of the paragraph only, so an element that was moved into a run or
    // another container counts as lost.
    const auto child = [&](int index, const char* local) {
        return xml::child(names, all[index].node(), xml::kW, local);
    };

    EXPECT_EQ(Document::get_accepted_text(all[kRichDate]), "日期：2024年5月1日");
    const auto tag = child(kRichDate, "smartTag");
    EXPECT_EQ(xml::attribute_value(names, tag, xml::kW, "element"), "chsdate");
    EXPECT_TRUE(xml::child(names, tag, xml::kW, "smartTagPr"));
    // The value must sit inside the smart tag; the accepted text above would be the same if it had
    // landed beside it.
    EXPECT_EQ(text_of(names, tag), "2024年5月1日");

    EXPECT_EQ(text_of(names, child(kRichSentence, "customXml")), "整句甲值。");

    const auto control = child(kRichControl, "sdt");
    EXPECT_EQ(xml::attribute_value(
                  names,
                  xml::child(names, xml::child(names, control, xml::kW, "sdtPr"), xml::kW, "alias"),
                  xml::kW, "val"),
              "名稱");
    // The value belongs in sdtContent, since text next to the control would leave the control
    // itself unfilled.
    EXPECT_EQ(text_of(names, xml::child(names, control, xml::kW, "sdtContent")), "王小明");

    // The text box stays an object of its paragraph, its own text untouched by a body fill.
    EXPECT_EQ(all[kRichTextBox].text(), "框外甲值");
    const auto boxes = xml::descendants(names, all[kRichTextBox].node(), xml::kW, "txbxContent");
    ASSERT_EQ(boxes.size(), 1u);
    // 【乙】 does have a queued value, as the test with the wider scope shows, so the scope alone
    // keeps it here.
    EXPECT_EQ(text_of(names, boxes[0]), "框內【乙】");

    // A field's code is no tracked change: the tab before the field stays.
    EXPECT_EQ(all[kRichField].text(), "第甲值章\t1");
    // One field has three of these marks: begin, separate and end. Losing one would break the
    // field.
    EXPECT_EQ(xml::descendants(names, all[kRichField].node(), xml::kW, "fldChar").size(), 3u);
    EXPECT_STREQ(
        xml::descendants(names, all[kRichField].node(), xml::kW, "instrText").at(0).text().get(),
        " PAGE ");

    const auto link = child(kRichLink, "hyperlink");
    EXPECT_EQ(xml::attribute_value(names, link, xml::kR, "id"), "rId14");
    // The link's text is unchanged and the value stands after the link, not drawn into it.
    EXPECT_EQ(text_of(names, link), "網站");
    EXPECT_EQ(all[kRichLink].text(), "見網站甲值");
    EXPECT_TRUE(child(kRichLink, "bookmarkStart"));
    EXPECT_TRUE(child(kRichLink, "bookmarkEnd"));

    for (const char* reference : {"footnoteReference", "endnoteReference"}) {
        const auto found = xml::descendants(names, all[kRichNotes].node(), xml::kW, reference);
        ASSERT_EQ(found.size(), 1u) << reference;
        // The reference sits in a run, so its parent's rPr holds the superscript.
        const auto properties = xml::child(names, found[0].parent(), xml::kW, "rPr");
        EXPECT_EQ(xml::attribute_value(names, xml::child(names, properties, xml::kW, "vertAlign"),
                                       xml::kW, "val"),
                  "superscript")
            << reference << " keeps its run's properties";
    }

    const auto cell = first_table(filled).cell(0, 0);
    // A cell's text joins its paragraphs with a newline; the one at the end comes from an empty
    // paragraph after the first.
    EXPECT_EQ(cell.text(), "外甲值\n");
    const auto nested = xml::children(names, cell.node(), xml::kW, "tbl").to_vector();
    ASSERT_EQ(nested.size(), 1u) << "the nested table stays in its cell";
    EXPECT_EQ(text_of(names, nested[0]), "內【乙】") << "nested tables are not filled";
}

TEST_F(RichDocument, TheBodyScopeLeavesTheOtherPartsByteForByte) {
    fill();
    const auto before = testing::read_zip(template_file());
    const auto after = testing::read_zip(filled_file());
    // Walks the template's parts, so a part that the save dropped makes at() throw and the test
    // fail.
    for (const auto& [name, bytes] : before) {
        if (name == "word/document2.xml") {
            continue;
        }
        EXPECT_EQ(after.at(name), bytes) << name;
    }
}

TEST_F(RichDocument, EverywhereFillsHeadersFootersNotesAndTextBoxes) {
    // The scope is read by the fill, so it has to be set before execute_set runs.
    document->fill_scope = wordml::StoryScope::everywhere();
    auto filled = fill();
    const auto saved = testing::read_zip(filled_file());
    EXPECT_THAT(saved.at("word/header1.xml"), HasSubstr("頁首甲值"));
    EXPECT_THAT(saved.at("word/footer1.xml"), HasSubstr("頁尾乙值"));
    EXPECT_THAT(saved.at("word/footnotes.xml"), HasSubstr("腳註乙值"));
    EXPECT_THAT(saved.at("word/footnotes.xml"), HasSubstr("continuationSeparator/>"))
        << "the separators stay";
    EXPECT_THAT(saved.at("word/endnotes.xml"), HasSubstr("尾註乙值"));
    const auto all = paragraphs(filled);
    const auto& names = all[0].names();
    EXPECT_EQ(
        text_of(names,
                xml::descendants(names, all[kRichTextBox].node(), xml::kW, "txbxContent").at(0)),
        "框內乙值");
    // Even the widest scope doesn't reach into a table nested in a cell.
    EXPECT_EQ(
        text_of(names, xml::children(names, first_table(filled).cell(0, 0).node(), xml::kW, "tbl")
                           .to_vector()
                           .at(0)),
        "內【乙】");
    const auto before = testing::read_zip(template_file());
    EXPECT_EQ(saved.at("word/styles.xml"), before.at("word/styles.xml"));
    EXPECT_EQ(saved.at("[Content_Types].xml"), before.at("[Content_Types].xml"));
}

TEST_F(RichDocument, ListingsFollowTheScopeAndKeepWhatIsNotText) {
    document->fill_scope = wordml::StoryScope::everywhere();
    // The order is fixed: body paragraphs, then the text box, then header, footer, footnotes and
    // endnotes. Table text is not in this list.
    EXPECT_EQ(document->show_all_text(),
              (std::vector<std::string>{"日期：【日期】", "整句【甲】。", "【名稱】", "框外【甲】",
                                        "第【甲】章\t1", "見網站【甲】", "註【甲】", "框內【乙】",
                                        "頁首【甲】", "頁尾【乙】", "腳註【乙】", "尾註【乙】"}));
    // Builds check_dict, which the lines below read.
    document->show_execute_set();
    ASSERT_NE(document->check_dict->find("【乙】"), nullptr);
    EXPECT_EQ(document->check_dict->find("【乙】")->text,
              (std::vector<std::string>{"框內【乙】", "頁尾【乙】", "腳註【乙】", "尾註【乙】"}));

    // No execute_set ran in this test, so any damage to the link or the field would come from the
    // listings alone.
    auto saved = save_and_reopen(*document, filled_file());
    const auto link = paragraphs(saved)[kRichLink];
    const auto& names = link.names();
    EXPECT_EQ(text_of(names, xml::child(names, link.node(), xml::kW, "hyperlink")), "網站");
    EXPECT_EQ(
        xml::descendants(names, paragraphs(saved)[kRichField].node(), xml::kW, "fldChar").size(),
        3u);
}

// A picture placed in a header's cell is related from the header part, where its id is looked
// up, not from the main part.
TEST(Everywhere, APictureInAHeaderCellIsRelatedFromTheHeader) {
    ScratchFolder folder;
    // The header is written by hand and declares only the w namespace; it starts with no
    // relationships of its own.
    const std::string w = testing::kWNamespace;
    testing::write_docx(
        folder / "in.docx",
        testing::document_xml("<w:p><w:r><w:t>本文</w:t></w:r></w:p><w:sectPr><w:headerReference "
                              "w:type=\"default\" r:id=\"rId10\"/></w:sectPr>"),
        {{"word/header1.xml",
          "<w:hdr xmlns:w=\"" + w +
              "\"><w:tbl><w:tr><w:tc><w:p><w:r><w:t>【圖】</w:t></w:r></w:p></w:tc></w:tr>"
              "</w:tbl><w:p/></w:hdr>"}},
        {.relationships = {{"header", "header1.xml"}}});
    auto document = open_document(folder / "in.docx");
    document->fill_scope = wordml::StoryScope::everywhere();
    // No side is given, which is allowed because the ratio isn't fixed; the size then comes from
    // the pixels.
    document->set("【圖】", "",
                  {.image_path = fixture("pic-2x1.png").string(), .image_fixed_ratio = false});
    document->execute_set();
    document->doc->save(folder / "out.docx");
    const auto saved = testing::read_zip(folder / "out.docx");
    const auto relationships = saved.at("word/_rels/header1.xml.rels");
    // Ids are counted per part: the header had none, so its first is rId1, whatever ids the main
    // part uses.
    EXPECT_THAT(relationships, HasSubstr("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                                         "officeDocument/2006/relationships/image\" "
                                         "Target=\"media/image1.png\""));
    // The id has to be the one in the header's own relationships, because a reader looks it up
    // there.
    EXPECT_THAT(saved.at("word/header1.xml"), HasSubstr("r:embed=\"rId1\""));
    EXPECT_TRUE(saved.contains("word/media/image1.png"));
    EXPECT_EQ(saved.at("word/_rels/document.xml.rels"),
              testing::read_zip(folder / "in.docx").at("word/_rels/document.xml.rels"));
}

TEST(MainPartMarkup, CommentsAndProcessingInstructionsAreKeptOnSave) {
    ScratchFolder folder;
    // The XML is spelled out here because the test needs an instruction and a comment in front of
    // the root element.
    testing::write_docx(
        folder / "in.docx",
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<?mso-application progid=\"Word.Document\"?><!-- 範本 v3 -->"
                    "<w:document xmlns:w=\"") +
            testing::kWNamespace +
            "\"><w:body><!-- 說明 --><w:p><w:r><w:t>【甲】</w:t></w:r><?keep me?></w:p>"
            "</w:body></w:document>");
    auto document = open_document(folder / "in.docx");
    document->set("【甲】", "值");
    document->execute_set();
    document->doc->save(folder / "out.docx");
    const auto main = testing::read_zip(folder / "out.docx").at("word/document.xml");
    EXPECT_THAT(main, HasSubstr("<?mso-application progid=\"Word.Document\"?><!-- 範本 v3 -->"));
    EXPECT_THAT(main, HasSubstr("<!-- 說明 -->"));
    // The instruction must also keep its place after the run whose text was replaced.
    EXPECT_THAT(main, HasSubstr("<w:t>值</w:t></w:r><?keep me?></w:p>"));
}

// ---- shapes met in real templates (write_shapes_document) ----

class ShapesDocument : public ::testing::Test {
  protected:
    void SetUp() override { write_shapes_document(template_file()); }
    std::filesystem::path template_file() const { return folder / "shapes.docx"; }
    std::filesystem::path filled_file() const { return folder / "filled.docx"; }

    ScratchFolder folder;
};

// "page", "$", "age$" ... are found only inside the marker that carries the page break: no
// fill, no listing. The break stays a break and no value appears.
TEST_F(ShapesDocument, APlaceholderNeverMatchesPartOfThePageBreakMarker) {
    // Some of these lie wholly inside the marker, and "e$$$p" and "re$$$page" start in the text
    // before it and end within it. Neither kind may match.
    for (const char* placeholder : {"page", "$", "age$", "$$$", "e$$$p", "$$$pag", "re$$$page"}) {
        // Adds the placeholder to each failure message, since all of them share the same
        // assertions.
        SCOPED_TRACE(placeholder);
        // Opened anew each time, so that no queue entry or change carries over from the
        // placeholder before.
        auto document = open_document(template_file());
        document->set(placeholder, "X");
        document->execute_set();
        auto filled = save_and_reopen(*document, filled_file());
        EXPECT_EQ(Document::get_accepted_text(paragraphs(filled)[kShapesBreak]),
                  "Before$$$page$$$After");
        const auto main = testing::read_zip(filled_file()).at("word/document.xml");
        EXPECT_THAT(main, HasSubstr("<w:t>Before</w:t><w:br w:type=\"page\"/><w:t>After</w:t>"))
            << "the paragraph is not even rewritten";
        // Works only while the template's main part has no capital X of its own.
        EXPECT_THAT(main, Not(HasSubstr("X")));

        document->show_execute_set();
        EXPECT_EQ(document->check_dict->find(placeholder), nullptr) << "not listed either";
    }
}

// The marker as a whole is still the placeholder of the break, and a placeholder that holds
// the whole marker matches across it.
TEST_F(ShapesDocument, APlaceholderHoldingTheWholeMarkerMatchesIt) {
    auto document = open_document(template_file());
    document->set("e$$$page$$$A", "e, a");
    document->execute_set();
    auto filled = save_and_reopen(*document, filled_file());
    // Of "Before$$$page$$$After" the match takes the last "e", the marker and the "A", which
    // leaves "Befor" + "e, a" + "fter". The break goes with the marker.
    EXPECT_EQ(paragraphs(filled)[kShapesBreak].text(), "Before, after");
}

TEST_F(ShapesDocument, AFillKeepsFieldsHiddenTextAndContentControls) {
    auto document = open_document(template_file());
    queue_shapes_values(*document);
    document->execute_set();
    auto filled = save_and_reopen(*document, filled_file());
    const auto all = paragraphs(filled);
    // Stops the test here if the count is off, because the indices below rely on it.
    ASSERT_EQ(all.size(), 5u) << "the control's paragraph is the body's";
    const auto& names = all[0].names();

    EXPECT_EQ(Document::get_accepted_text(all[kShapesBreak]), "Before$$$page$$$After");

    // The field ends before the value: its result is empty, the value follows it.
    const auto caption = all[kShapesCaption];
    // The placeholder "1 Numbers" starts in the field's result and ends in the plain text after
    // it, so the match crosses the end of the field.
    EXPECT_EQ(caption.text(), "Table Y from 1 to 4");
    const auto characters = xml::descendants(names, caption.node(), xml::kW, "fldChar");
    ASSERT_EQ(characters.size(), 3u);
    // Index 1 is the separate mark and index 2 the end mark, each in its own run. Being direct
    // siblings means that the field's result is empty.
    EXPECT_EQ(characters[1].parent().next_sibling(), characters[2].parent())
        << "nothing between separate and end: " << markup(caption.node());
    EXPECT_EQ(text_of(names, characters[2].parent().next_sibling()), "Y from 1 to 4");

    // Hidden text stays hidden, the value in it too; the visible text stays visible.
    std::string hidden, shown;
    // Sorts the text by visibility: the same value goes into a visible and a hidden run, and each
    // must keep its run's state.
    for (const auto& run : all[kShapesHidden].runs()) {
        (run.hidden() ? hidden : shown) += run.text();
    }
    EXPECT_EQ(hidden, "密甲值文");
    EXPECT_EQ(shown, "見甲值");

    // The block-level control stays, holds the value, shows no placeholder and is bound no more.
    const auto control = all[kShapesControl].node().parent().parent();
    ASSERT_TRUE(xml::is(names, control, xml::kW, "sdt"));
    const auto properties = xml::child(names, control, xml::kW, "sdtPr");
    EXPECT_TRUE(xml::child(names, properties, xml::kW, "alias"));
    // With this flag left in, Word would treat the value as prompt text, to be replaced on the
    // first key press.
    EXPECT_FALSE(xml::child(names, properties, xml::kW, "showingPlcHdr"));
    // With the binding left in, Word would refresh the control from the custom XML part and
    // overwrite the value.
    EXPECT_FALSE(xml::child(names, properties, xml::kW, "dataBinding"));
    EXPECT_TRUE(xml::child(names, properties, xml::kW, "text"));
    EXPECT_EQ(all[kShapesControl].text(), "王小明");

    // Rows and cells inside controls are filled, the controls kept; so is the paragraph of a
    // control inside a cell, its control showing no placeholder any more.
    const auto table = first_table(filled);
    EXPECT_EQ(table.cell(0, 0).text(), "列乙值\n丙值");
    EXPECT_EQ(table.cell(0, 1).text(), "格乙值");
    // One control around a row, one around a cell and one around a paragraph inside a cell.
    EXPECT_EQ(xml::descendants(names, table.node(), xml::kW, "sdt").size(), 3u);
    // The second paragraph of the cell is the one in a control, reached again through sdtContent.
    const auto in_cell = table.cell(0, 0).paragraphs().at(1).node().parent().parent();
    ASSERT_TRUE(xml::is(names, in_cell, xml::kW, "sdt")) << markup(table.cell(0, 0).node());
    const auto cell_control = xml::child(names, in_cell, xml::kW, "sdtPr");
    EXPECT_TRUE(xml::child(names, cell_control, xml::kW, "alias"));
    EXPECT_FALSE(xml::child(names, cell_control, xml::kW, "showingPlcHdr"));

    const auto before = testing::read_zip(template_file());
    const auto after = testing::read_zip(filled_file());
    // The data that the control was bound to is left as it was; only the link to it is cut.
    for (const char* part : {"customXml/item1.xml", "customXml/itemProps1.xml"}) {
        EXPECT_EQ(after.at(part), before.at(part)) << part;
    }
}

TEST_F(ShapesDocument, ListingsReadTheControlsParagraphsAndNotTheMarker) {
    auto document = open_document(template_file());
    queue_shapes_values(*document);
    EXPECT_EQ(document->show_all_text(),
              (std::vector<std::string>{"Before$$$page$$$After", "Table 1 Numbers from 1 to 4",
                                        "見【甲】密【甲】文", "【名稱】", "End"}));
    document->show_execute_set();
    EXPECT_EQ(document->check_dict->find("page"), nullptr);
    ASSERT_NE(document->check_dict->find("【名稱】"), nullptr);
    EXPECT_EQ(document->check_dict->find("【名稱】")->text, (std::vector<std::string>{"【名稱】"}));
    // The listing finds a placeholder across the end of a field, just as the fill does.
    ASSERT_NE(document->check_dict->find("1 Numbers"), nullptr);

    // Writing the texts back kept the hidden run hidden.
    auto saved = save_and_reopen(*document, filled_file());
    const auto runs = paragraphs(saved)[kShapesHidden].runs();
    // Visible and hidden text must not be merged into one run, nor split into more.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].hidden());
    EXPECT_TRUE(runs[1].hidden());
}

// ---- values no document can carry ----

struct BadValue {
    // A std::string rather than a char pointer, because one of the values holds a NUL byte.
    std::string value;
    std::string named;  // in the message
};
void PrintTo(const BadValue& c, std::ostream* os) {
    *os << c.named;
}

std::vector<BadValue> bad_values() {
    std::vector<BadValue> out;
    // Covers the control characters from U+0000 to U+001F. Tab, line feed and carriage return are
    // legal in XML; the vertical tab is not, but the fill turns it into a line break, as a test
    // below shows.
    for (unsigned c = 0; c < 0x20; ++c) {
        if (c == '\t' || c == '\n' || c == '\r' || c == '\v') {
            continue;
        }
        // "U+001F" takes six characters and the terminator one, so eight bytes are enough.
        char code[8];
        std::snprintf(code, sizeof code, "U+%04X", c);
        // Built with a count and a character, since a literal would end at the NUL.
        out.push_back({"前" + std::string(1, static_cast<char>(c)) + "後", code});
    }
    // This and the next are well-formed UTF-8, but XML 1.0 excludes both characters.
    out.push_back({"前\xEF\xBF\xBE後", "U+FFFE"});
    out.push_back({"前\xEF\xBF\xBF後", "U+FFFF"});
    // The first character takes three bytes, so the faulty one is at offset 3.
    out.push_back({"前\xFF後", "the byte 0xFF at byte 3, which is not UTF-8"});
    // 0xE5 announces three bytes and only two follow in all, so the error points at the start of
    // the sequence.
    out.push_back({"前\xE5\xBE", "the byte 0xE5 at byte 3, which is not UTF-8"});    // cut short
    // These bytes would decode to U+D800, half of a surrogate pair, which UTF-8 does not allow.
    out.push_back({"\xED\xA0\x80", "the byte 0xED at byte 0, which is not UTF-8"});  // surrogate
    // Two bytes for a slash, which has to be written in one.
    out.push_back({"\xC0\xAF", "the byte 0xC0 at byte 0, which is not UTF-8"});      // overlong
    return out;
}

class BadValues : public ::testing::TestWithParam<BadValue> {};

TEST_P(BadValues, AreRefusedNamingThePlaceholderBeforeAnythingChanges) {
    ScratchFolder folder;
    write_rich_document(folder / "rich.docx");
    auto document = open_document(folder / "rich.docx");
    // Taken from the root and not just the body, so the comparison below covers the whole main
    // part.
    const auto tree = document->doc->body().node().root();
    const std::string before = xml::to_string(tree);
    // A good value is queued first: if values were checked one by one during the fill, this one
    // would already be in the tree when the error comes.
    document->set("【甲】", "fine");
    document->set("【名稱】", GetParam().value);
    try {
        document->execute_set();
        FAIL() << "the value was accepted";
    } catch (const DocweaveError& error) {
        EXPECT_THAT(error.what(), HasSubstr("\"【名稱】\""));
        EXPECT_THAT(error.what(), HasSubstr(GetParam().named));
    }
    EXPECT_EQ(xml::to_string(tree), before) << "not even the earlier placeholder was applied";
}

// There is no name function here, so the cases are numbered; PrintTo supplies the code point or
// byte message that identifies one.
INSTANTIATE_TEST_SUITE_P(Every, BadValues, ::testing::ValuesIn(bad_values()));

TEST(Values, AVerticalTabIsALineBreakAndABadFontNameIsRefused) {
    ScratchFolder folder;
    write_rich_document(folder / "rich.docx");
    auto document = open_document(folder / "rich.docx");
    document->set("【名稱】", "王\v小明");
    document->execute_set();
    auto filled = save_and_reopen(*document, folder / "filled.docx");
    // A paragraph's text shows a line break as a newline.
    EXPECT_EQ(paragraphs(filled)[kRichControl].text(), "王\n小明");

    // The value is fine this time and only the font name holds a control character, so options
    // have to be checked as well as texts.
    document->set("【甲】", "甲", {.new_font_name = "Cal\x1b"});
    try {
        document->execute_set();
        FAIL() << "the font name was accepted";
    } catch (const DocweaveError& error) {
        EXPECT_THAT(error.what(), HasSubstr("\"【甲】\""));
        EXPECT_THAT(error.what(), HasSubstr("U+001B"));
    }
}

}  // namespace
}  // namespace docweave::test
