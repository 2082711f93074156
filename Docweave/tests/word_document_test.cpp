// Opening and saving whole packages: round trips, real LibreOffice files, bad input.
#include <gtest/gtest.h>

#include <fstream>

#include "Docweave/package/error.h"
#include "Docweave/wordml/word_document.h"
#include "Docweave/wordml/xml_names.h"
#include "docx_fixture.h"

namespace {

using namespace docweave::wordml;
using docweave::DocweaveError;
using docweave::testing::data_file;
using docweave::testing::document_xml;
using docweave::testing::read_zip;
using docweave::testing::ScratchFolder;
using docweave::testing::write_docx;

// Equality covers the whole package: a part that is lost, added or altered fails the test,
// including parts the library offers no access to.
TEST(WordDocument, UnchangedDocumentSavesEveryPartByteForByte) {
    ScratchFolder dir;
    auto document = WordDocument::open(data_file("libreoffice_features.docx"));
    document.body().paragraphs();  // reading changes nothing
    document.save(dir / "out.docx");
    EXPECT_EQ(read_zip(dir / "out.docx"), read_zip(data_file("libreoffice_features.docx")));
}

TEST(WordDocument, UnchangedMainPartIsNotWrittenAnew) {
    // Markup the XML writer would normalise (quotes, blanks, empty elements) stays as it was.
    ScratchFolder dir;
    // Single-quoted attributes, the blank in the paragraph tag, the run without content and the
    // CRLF would not all survive parsing and rewriting, so equality below means the original bytes
    // were kept.
    const std::string text = document_xml(
        "<w:p ><w:r><w:t xml:space='preserve'> a </w:t></w:r><w:r></w:r></w:p>\r\n<w:sectPr/>");
    write_docx(dir / "in.docx", text);
    auto document = WordDocument::open(dir / "in.docx");
    // Reading the text before the save shows that walking the paragraphs does not count as a
    // change.
    for (const auto& paragraph : document.body().paragraphs()) {
        EXPECT_EQ(paragraph.text(), " a ");
    }
    document.save(dir / "out.docx");
    EXPECT_EQ(read_zip(dir / "out.docx").at("word/document.xml"), text);
}

TEST(WordDocument, ChangesSurviveSaveAndReopen) {
    ScratchFolder dir;
    auto document = WordDocument::open(data_file("libreoffice_features.docx"));
    // The paragraph is a temporary, yet the edit lasts: it is a handle onto the document's tree,
    // not a copy of the text.
    document.body().paragraphs()[0].set_text("changed 中文");
    document.save(dir / "out.docx");
    auto again = WordDocument::open(dir / "out.docx");
    EXPECT_EQ(again.body().paragraphs()[0].text(), "changed 中文");
    const auto before = read_zip(data_file("libreoffice_features.docx"));
    const auto after = read_zip(dir / "out.docx");
    // A change to the main part must leave the other parts alone, so the styles are compared byte
    // for byte.
    EXPECT_EQ(after.at("word/styles.xml"), before.at("word/styles.xml"));
    EXPECT_NE(after.at("word/document.xml"), before.at("word/document.xml"));
    // The changed part is written from the tree, and the writer has to put the XML declaration at
    // its very start.
    EXPECT_TRUE(after.at("word/document.xml").starts_with("<?xml version=\"1.0\""));
}

TEST(WordDocument, EditsThroughRawNodesAreSavedToo) {
    ScratchFolder dir;
    write_docx(dir / "in.docx", document_xml("<w:p/>"));
    auto document = WordDocument::open(dir / "in.docx");
    // This edit goes straight to the pugixml node and past the library's setters, so
    // mark_changed() must follow it; a main part taken as unchanged is saved with its old bytes.
    document.body().node().first_child().append_attribute("w:rsidR").set_value("00AB");
    document.mark_changed();
    document.save(dir / "in.docx");  // over the opened file
    EXPECT_NE(read_zip(dir / "in.docx").at("word/document.xml").find("w:rsidR=\"00AB\""),
              std::string::npos);
}

TEST(WordDocument, ReadsALibreOfficeDocument) {
    auto document = WordDocument::open(data_file("libreoffice_features.docx"));
    auto body = document.body();
    const auto paragraphs = body.paragraphs();
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_GE(paragraphs.size(), 8u);
    EXPECT_EQ(paragraphs[0].text(), "Split 【買受人】 here");
    EXPECT_EQ(paragraphs[4].text(), "Visit the site now");
    EXPECT_EQ(paragraphs[6].text(), "Tab\there\nnext line");
    auto table = body.tables().at(0);
    // cell() takes row and column of the grid, counted from 0. Two positions covered by one merged
    // cell give equal cells, as (1, 2) and (0, 2) do here.
    EXPECT_EQ(table.cell(0, 1).text(), "Wide");
    EXPECT_EQ(table.cell(1, 2), table.cell(0, 2));
    EXPECT_EQ(table.cell(1, 1).text(), "B\nB2");
}

struct BadCase {
    const char* name;
    std::map<std::string, std::string> parts;  // empty: not a zip at all
    const char* message_part;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure output,
// so it must stay in the namespace of BadCase.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, IsAClearError) {
    ScratchFolder dir;
    const auto file = dir / "bad.docx";
    if (GetParam().parts.empty()) {
        std::ofstream(file) << "this is plain text, not a zip";
    } else {
        const auto& parts = GetParam().parts;
        // The main part's text is an argument of its own, so it is looked up in the map first;
        // contains() guards at(), which throws on a missing key.
        write_docx(file, parts.contains("word/document.xml") ? parts.at("word/document.xml") : "",
                   parts);
    }
    // EXPECT_THROW checks just the type, so the exception is caught by hand to read its message.
    // An exception of another type passes this handler and GoogleTest reports it as a failure.
    try {
        WordDocument::open(file);
        FAIL() << "opened";
    } catch (const DocweaveError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(GetParam().message_part), std::string::npos) << message;
        // The message must name the file as well as the cause, so that a caller handling many
        // files can tell which one failed.
        EXPECT_NE(message.find("bad.docx"), std::string::npos) << message;
    }
}

// The cases go from the container inwards: no zip, XML that does not parse, well-formed XML with a
// foreign root, the right root without a body, and a document with its own entity, which must be
// refused for its DOCTYPE.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCase{"not_a_zip", {}, ""},
        BadCase{"malformed_main_part",
                {{"word/document.xml", "<w:document xmlns:w='x'><w:body></w:document>"}},
                "word/document.xml of"},
        BadCase{"not_wordprocessingml",
                {{"word/document.xml", "<html><body/></html>"}},
                "root element is <html>"},
        BadCase{"no_body",
                {{"word/document.xml",
                  std::string("<w:document xmlns:w='") + docweave::testing::kWNamespace + "'/>"}},
                "has no w:body"},
        BadCase{"doctype",
                {{"word/document.xml",
                  std::string("<!DOCTYPE d [<!ENTITY x 'boom'>]><w:document xmlns:w='") +
                      docweave::testing::kWNamespace + "'><w:body>&x;</w:body></w:document>"}},
                "DOCTYPE"}));

TEST(WordDocument, MissingFileAndMissingMainPartAreClearErrors) {
    ScratchFolder dir;
    EXPECT_THROW(WordDocument::open(dir / "absent.docx"), DocweaveError);
    write_docx(dir / "bad.docx", "", {{"word/other.xml", "<x/>"}});
    try {
        WordDocument::open(dir / "bad.docx");
        FAIL();
    } catch (const DocweaveError& error) {
        // The message must name the part that could not be found, not just the package.
        EXPECT_NE(std::string(error.what()).find("word/document.xml"), std::string::npos)
            << error.what();
    }
}

}  // namespace
