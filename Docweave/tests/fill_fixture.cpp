/*
 * Builds Word documents for tests, runs them through a Docweave::Document and gives checks short
 * ways to look at the result. Two writers put hand-made markup into a .docx, each paired with a
 * function that sets values for the placeholders it contains, so text and keys must change
 * together. A third writer empties the body of an existing fixture and refills it with plain
 * paragraphs. A test can write a file, open it, set values, then save and reopen it to inspect
 * what was stored.
 */
#include "Docweave/tests/fill_fixture.h"

#include <gtest/gtest.h>

#include "Docweave/tests/docx_fixture.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::test {

namespace xml = wordml::xml;

// Only joins paths and doesn't check that the file exists. An absolute name would replace the
// KESTRUNE_TEST_DATA root, as std::filesystem does when appending.
std::filesystem::path fixture(std::string_view name) {
    return std::filesystem::path(KESTRUNE_TEST_DATA) / name;
}

// Registers the file under the key "template" and then runs that same key, so both strings must
// match and the registration must come first. The caller owns the returned document.
std::unique_ptr<Docweave::Document> open_document(const std::filesystem::path& file) {
    auto document = std::make_unique<Docweave::Document>();
    document->set_word_version_path("template", file.string());
    // parent_path() has no trailing slash, so one is added: /tmp/t/in.docx passes /tmp/t/ as the
    // second argument.
    document->run_version("template", file.parent_path().string() + "/");
    return document;
}

// Goes through the disk so that checks see what was written out, not the tree still held by the
// edited document.
wordml::WordDocument save_and_reopen(Docweave::Document& document,
                                     const std::filesystem::path& file) {
    document.doc->save(file);
    return wordml::WordDocument::open(file);
}

std::vector<wordml::Paragraph> paragraphs(wordml::WordDocument& document) {
    return document.body().paragraphs();
}

wordml::Table first_table(wordml::WordDocument& document) {
    return document.body().tables().at(0);
}

std::string markup(pugi::xml_node node) {
    return xml::to_string(node);
}

// A w:br without a type attribute is an ordinary line break, so only the exact value "page"
// counts. A run may hold several breaks, and one page break among them is enough.
bool has_page_break(const wordml::Run& run) {
    for (auto br : xml::children(run.names(), run.node(), xml::kW, "br")) {
        if (xml::attribute_value(run.names(), br, xml::kW, "type") == "page") {
            return true;
        }
    }
    return false;
}

void write_paragraph_document(const std::filesystem::path& file,
                              const std::vector<std::string>& texts) {
    auto document = wordml::WordDocument::open(fixture("fill-body.docx"));
    // A pugi node is a light handle onto the tree, so removals through this copy change the
    // document itself.
    auto body = document.body().node();
    const auto& names = document.body().names();
    for (auto node = body.first_child(); node;) {
        // The sibling must be fetched before the removal, because remove_child destroys the node
        // and its links with it.
        const auto next = node.next_sibling();
        // The section properties stay, keeping the fixture's page setup. With an empty texts list
        // they are all that remains of its top-level body content.
        if (!xml::is(names, node, xml::kW, "sectPr")) {
            body.remove_child(node);
        }
        node = next;
    }
    for (const auto& text : texts) {
        document.body().add_paragraph().add_run(text);
    }
    document.save(file);
}

namespace {

// part() puts these declarations on each root element, which lets the fragments below use the w, r
// and v prefixes without declaring them again.
const std::string kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\"";

std::string paragraph(const std::string& inner) {
    return "<w:p>" + inner + "</w:p>";
}
// The text goes into the markup unescaped, so it must already be valid XML content: a bare & or <
// would break the part. The preserve attribute keeps leading and trailing spaces.
std::string run(const std::string& text) {
    return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
std::string part(const std::string& root, const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" + root + " " +
           kNamespaces + ">" + inner + "</w:" + root + ">";
}
// A notes part: Word's separator and continuation separator, then note 1 holding `text`.
std::string notes(const std::string& kind, const std::string& text) {
    // Takes the singular kind and adds an "s" for the root, so "footnote" gives w:footnotes around
    // w:footnote entries. The text gets id 1, which the references in the body must use.
    return part(kind + "s", "<w:" + kind +
                                " w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r>"
                                "</w:p></w:" +
                                kind + "><w:" + kind +
                                " w:type=\"continuationSeparator\" "
                                "w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:" +
                                kind + "><w:" + kind + " w:id=\"1\">" + paragraph(run(text)) +
                                "</w:" + kind + ">");
}

}  // namespace

void write_rich_document(const std::filesystem::path& file) {
    // Puts placeholders inside the wrappers a text search has to walk through: smart tag, custom
    // XML, content control, text box, field, hyperlink, note references and nested tables. Where
    // one container sits in another, the outer text uses 【甲】 and the inner 【乙】, so a check can
    // tell which level was filled. The empty paragraph after the inner table is needed because a
    // table cell must end with a paragraph.
    const std::string body =
        paragraph(run("日期：") +
                  "<w:smartTag w:uri=\"urn:schemas-microsoft-com:office:smarttags\" "
                  "w:element=\"chsdate\"><w:smartTagPr><w:attr w:name=\"Year\" "
                  "w:val=\"2024\"/></w:smartTagPr>" +
                  run("【日期】") + "</w:smartTag>") +
        paragraph("<w:customXml w:element=\"sentence\">" + run("整句【甲】。") + "</w:customXml>") +
        paragraph(
            "<w:sdt><w:sdtPr><w:alias w:val=\"名稱\"/><w:id w:val=\"7\"/></w:sdtPr>"
            "<w:sdtContent>" +
            run("【名稱】") + "</w:sdtContent></w:sdt>") +
        paragraph(run("框外【甲】") +
                  "<w:r><w:pict><v:shape id=\"box\" style=\"width:150pt;height:40pt\">"
                  "<v:textbox><w:txbxContent>" +
                  paragraph(run("框內【乙】")) +
                  "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>") +
        paragraph(run("第【甲】章") +
                  "<w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
                  "<w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar "
                  "w:fldCharType=\"separate\"/></w:r>" +
                  run("1") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
        paragraph(run("見") + "<w:hyperlink r:id=\"rId14\">" + run("網站") + "</w:hyperlink>" +
                  run("【甲】") +
                  "<w:bookmarkStart w:id=\"0\" w:name=\"mark\"/><w:bookmarkEnd w:id=\"0\"/>") +
        paragraph(run("註【甲】") +
                  "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference "
                  "w:id=\"1\"/></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
                  "<w:endnoteReference w:id=\"1\"/></w:r>") +
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
        "w:w=\"6000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"6000\" w:type=\"dxa\"/>"
        "</w:tcPr>" +
        paragraph(run("外【甲】")) +
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
        "w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/>"
        "</w:tcPr>" +
        paragraph(run("內【乙】")) + "</w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>" +
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId10\"/><w:footerReference "
        "w:type=\"default\" r:id=\"rId11\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar "
        "w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
        "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
    // The body refers to rId10, rId11 and rId14, which match the first, second and fifth
    // relationships when counted from 10. Reordering or inserting entries would therefore need the
    // ids in the body changed too.
    testing::write_docx(file, part("document", "<w:body>" + body + "</w:body>"),
                        {{"word/header1.xml", part("hdr", paragraph(run("頁首【甲】")))},
                         {"word/footer1.xml", part("ftr", paragraph(run("頁尾【乙】")))},
                         {"word/footnotes.xml", notes("footnote", "腳註【乙】")},
                         {"word/endnotes.xml", notes("endnote", "尾註【乙】")},
                         {"word/styles.xml", testing::styles_with_table_grid()}},
                        {.main_part = "word/document2.xml",
                         .relationships = {{"header", "header1.xml"},
                                           {"footer", "footer1.xml"},
                                           {"footnotes", "footnotes.xml"},
                                           {"endnotes", "endnotes.xml"},
                                           {"hyperlink", "https://example.com/"}}});
}

// Keys include the full-width brackets. These four cover the placeholders in the body, header,
// footer and notes of write_rich_document.
void queue_rich_values(Docweave::Document& document) {
    document.set("【日期】", "2024年5月1日");
    document.set("【甲】", "甲值");
    document.set("【乙】", "乙值");
    document.set("【名稱】", "王小明");
}

}  // namespace docweave::test

namespace docweave::test {

void write_shapes_document(const std::filesystem::path& file) {
    // Used twice, as the storeItemID of the bound control and as the itemID in itemProps1.xml. The
    // two must be equal for the binding to find its data.
    const std::string data_store = "{5B2E1E6A-0000-4000-8000-000000000001}";
    // Covers text that is split, hidden or bound. One run holds a page break between two texts, a
    // caption number comes from a SEQ field, and a vanish run repeats 【甲】. Content controls wrap a
    // paragraph, a table row, a paragraph within a cell and a whole cell, each with its own id.
    const std::string body =
        paragraph("<w:r><w:t>Before</w:t><w:br w:type=\"page\"/><w:t>After</w:t></w:r>") +
        paragraph(
            "<w:r><w:t xml:space=\"preserve\">Table </w:t></w:r><w:r><w:fldChar "
            "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> SEQ "
            "Table \\* ARABIC </w:instrText></w:r><w:r><w:fldChar "
            "w:fldCharType=\"separate\"/></w:r>" +
            run("1") +
            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> "
            "Numbers from 1 to 4</w:t></w:r>") +
        paragraph(run("見【甲】") + "<w:r><w:rPr><w:vanish/></w:rPr><w:t>密【甲】文</w:t></w:r>") +
        "<w:sdt><w:sdtPr><w:alias w:val=\"買受人\"/><w:id w:val=\"11\"/><w:showingPlcHdr/>"
        "<w:dataBinding w:prefixMappings=\"xmlns:ns0='urn:kestrune:test'\" "
        "w:xpath=\"/ns0:data[1]/ns0:name[1]\" w:storeItemID=\"" +
        data_store + "\"/><w:text/></w:sdtPr><w:sdtContent>" +
        paragraph(
            "<w:r><w:rPr><w:rStyle w:val=\"PlaceholderText\"/></w:rPr><w:t>【名稱】</w:t>"
            "</w:r>") +
        "</w:sdtContent></w:sdt>"
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
        "w:w=\"4000\"/><w:gridCol w:w=\"4000\"/></w:tblGrid><w:sdt><w:sdtPr><w:alias "
        "w:val=\"列\"/><w:id w:val=\"12\"/></w:sdtPr><w:sdtContent><w:tr><w:tc>" +
        paragraph(run("列【乙】")) +
        "<w:sdt><w:sdtPr><w:alias w:val=\"備註\"/><w:id w:val=\"14\"/><w:showingPlcHdr/>"
        "</w:sdtPr><w:sdtContent>" +
        paragraph(
            "<w:r><w:rPr><w:rStyle w:val=\"PlaceholderText\"/></w:rPr><w:t>【丙】</w:t>"
            "</w:r>") +
        "</w:sdtContent></w:sdt></w:tc><w:sdt><w:sdtPr><w:id w:val=\"13\"/></w:sdtPr>"
        "<w:sdtContent><w:tc>" +
        paragraph(run("格【乙】")) +
        "</w:tc></w:sdtContent></w:sdt></w:tr></w:sdtContent></w:sdt></w:tbl>" +
        paragraph(run("End")) +
        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
        "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" "
        "w:gutter=\"0\"/></w:sectPr>";
    // The binding is reached in steps: the main part relates to item1.xml, whose own .rels file
    // leads to itemProps1.xml with the store id. The stored name is 舊名 while the control shows
    // 【名稱】, so a check can tell which of the two has changed.
    testing::write_docx(
        file, part("document", "<w:body>" + body + "</w:body>"),
        {{"word/styles.xml", testing::styles_with_table_grid()},
         {"customXml/item1.xml", "<data xmlns=\"urn:kestrune:test\"><name>舊名</name></data>"},
         {"customXml/itemProps1.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<ds:datastoreItem "
          "ds:itemID=\"" +
              data_store +
              "\" xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\">"
              "<ds:schemaRefs/></ds:datastoreItem>"},
         {"customXml/_rels/item1.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
          "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
          "officeDocument/2006/relationships/customXmlProps\" Target=\"itemProps1.xml\"/>"
          "</Relationships>"}},
        {.relationships = {{"customXml", "../customXml/item1.xml"}}});
}

void queue_shapes_values(Docweave::Document& document) {
    // In the body, "page" occurs only as the type attribute of the break and never as text, so
    // this key has no visible text to match.
    document.set("page", "X");
    // This key crosses a field boundary: the "1" is the field result in its own run, and " Numbers
    // from 1 to 4" starts in the run after the field end. The later "1" is followed by " to", so
    // it doesn't match.
    document.set("1 Numbers", "Y");
    document.set("【甲】", "甲值");
    document.set("【名稱】", "王小明");
    document.set("【乙】", "乙值");
    document.set("【丙】", "丙值");
}

}  // namespace docweave::test
