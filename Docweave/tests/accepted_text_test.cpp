// The accepted-text readers and the run-level helper, on paragraph markup as producers write it.
#include <gtest/gtest.h>

#include "Docweave/accepted_reading.h"
#include "Docweave/docweave.h"
#include "docx_fixture.h"

namespace {

using docweave::DocweaveError;
using docweave::testing::data_file;
using docweave::testing::document_xml;
using docweave::testing::ScratchFolder;
using docweave::testing::write_docx;
using docweave::wordml::WordDocument;
using Document = docweave::Docweave::Document;

// Each case pairs one paragraph's markup with the text that the two readers must give for it. They
// part over w:br: get_accepted_text writes a page break as $$$page$$$ and, once the paragraph
// itself holds a w:br, drops its tabs and line breaks, while _get_accepted_text gives a page break
// no text and keeps a line break as a line feed. So a, line break, b, tab, c reads "abc" in the
// first and "a\nb\tc" in the second.
struct Case {
    const char* name;
    const char* paragraph;  // w:p markup (prefix w, declared by the document)
    const char* accepted;   // get_accepted_text
    const char* plain;      // _get_accepted_text
};
// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in a
// failure; without it the struct would print as raw bytes. The instantiation below passes no name
// generator, so its tests are merely numbered and this is where the name appears.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class AcceptedText : public ::testing::TestWithParam<Case> {};

// The markup goes through a saved and reopened .docx, so the readers get a paragraph as the
// library loads it, with its prefixes declared on an ancestor and not on the paragraph.
TEST_P(AcceptedText, ReadsAsWhenEveryChangeIsAccepted) {
    ScratchFolder dir;
    write_docx(dir / "in.docx", document_xml(GetParam().paragraph));
    auto document = WordDocument::open(dir / "in.docx");
    // at() throws if the body came back without a paragraph, which fails the test instead of
    // reading past the end.
    const auto p = document.body().paragraphs().at(0);
    EXPECT_EQ(Document::get_accepted_text(p), GetParam().accepted);
    EXPECT_EQ(Document::_get_accepted_text(p), GetParam().plain);
    // The content a writer starts from reads the same text, in the same reading.
    const auto content = docweave::accepted_content_of(p);
    EXPECT_EQ(content.content.text, GetParam().accepted);
    // The case table does not say which reading applies. Comparing the two functions with each
    // other still makes sure that they choose the same one for the same paragraph.
    EXPECT_EQ(content.reading, docweave::accepted_text_of(p).reading);
}

// A tab is a useful probe in a new case, since get_accepted_text loses it when it takes the
// paragraph apart. Where the expected text still holds a tab, nothing in the markup was mistaken
// for a break or a tracked change: not a field code, not the words "w:del w:ins w:br" typed as
// text, and not the w:br and w:ins inside a nested text box.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedText,
    ::testing::Values(
        Case{"plain_paragraph_is_the_library_text",
             "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>", "a\tb", "a\tb"},
        Case{"empty_paragraph", "<w:p/>", "", ""},
        Case{"tracked_insertion_kept_deletion_dropped",
             "<w:p><w:r><w:t>Kept </w:t></w:r><w:ins w:id='1' w:author='a'><w:r><w:t>new</w:t>"
             "</w:r></w:ins><w:del w:id='2' w:author='a'><w:r><w:delText>old</w:delText></w:r>"
             "</w:del><w:r><w:t> end</w:t></w:r></w:p>",
             "Kept new end", "Kept new end"},
        Case{"page_break_between_texts",
             "<w:p><w:r><w:t>A</w:t><w:br w:type='page'/><w:t>B</w:t></w:r></w:p>", "A$$$page$$$B",
             "AB"},
        Case{"page_break_before_text_in_its_own_run",
             "<w:p><w:r><w:br w:type='page'/></w:r><w:r><w:t>after</w:t></w:r></w:p>",
             "$$$page$$$after", "after"},
        Case{"page_break_after_text",
             "<w:p><w:r><w:t>before</w:t><w:br w:type='page'/></w:r></w:p>", "before$$$page$$$",
             "before"},
        Case{"line_break_and_tab_dropped_on_the_parsing_path",
             "<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:tab/><w:t>c</w:t></w:r></w:p>", "abc",
             "a\nb\tc"},
        Case{"field_instruction_absent_result_present",
             "<w:p><w:r><w:t xml:space='preserve'>Page </w:t></w:r><w:r><w:fldChar "
             "w:fldCharType='begin'/></w:r><w:r><w:instrText xml:space='preserve'> PAGE "
             "</w:instrText></w:r><w:r><w:fldChar w:fldCharType='separate'/></w:r><w:r><w:t>3</w:t>"
             "</w:r><w:r><w:fldChar w:fldCharType='end'/></w:r></w:p>",
             "Page 3", "Page 3"},
        Case{"hyperlink_text",
             "<w:p><w:r><w:t>Visit </w:t></w:r><w:hyperlink r:id='rId1'><w:r><w:t>site</w:t>"
             "</w:r></w:hyperlink></w:p>",
             "Visit site", "Visit site"},
        Case{"hyperlink_inside_tracked_change",
             "<w:p><w:ins w:id='1' w:author='a'><w:hyperlink r:id='rId1'><w:r><w:t>x</w:t></w:r>"
             "</w:hyperlink></w:ins><w:r><w:t>y</w:t></w:r></w:p>",
             "xy", "xy"},
        Case{"page_break_inside_insertion",
             "<w:p><w:ins w:id='1' w:author='a'><w:r><w:br w:type='page'/><w:t>x</w:t></w:r>"
             "</w:ins></w:p>",
             "$$$page$$$x", "x"},
        Case{"unprefixed_type_attribute_is_no_page_break",
             "<w:p><w:r><w:t>a</w:t><w:br type='page'/></w:r></w:p>", "a", "a\n"},
        // What a reader sees: runs in smart tags, custom XML, content controls, moves, bidi
        // containers and simple fields are read; moves away and text boxes are not.
        Case{"smart_tag_date",
             "<w:p><w:smartTag w:uri='urn:schemas-microsoft-com:office:smarttags' "
             "w:element='chsdate'><w:smartTagPr><w:attr w:name='Year' w:val='2024'/>"
             "</w:smartTagPr><w:r><w:t>2024年5月1日</w:t></w:r></w:smartTag><w:r><w:t>簽</w:t>"
             "</w:r></w:p>",
             "2024年5月1日簽", "2024年5月1日簽"},
        Case{"custom_xml_sentence",
             "<w:p><w:customXml w:element='sentence'><w:r><w:t>整句。</w:t></w:r></w:customXml>"
             "</w:p>",
             "整句。", "整句。"},
        Case{"inline_content_control",
             "<w:p><w:r><w:t>名稱：</w:t></w:r><w:sdt><w:sdtPr><w:alias w:val='名稱'/></w:sdtPr>"
             "<w:sdtContent><w:r><w:t>【名稱】</w:t></w:r></w:sdtContent></w:sdt></w:p>",
             "名稱：【名稱】", "名稱：【名稱】"},
        Case{"move_to_accepted_move_from_dropped",
             "<w:p><w:moveFrom w:id='1' w:author='a'><w:r><w:t>old</w:t></w:r></w:moveFrom>"
             "<w:r><w:t>a</w:t></w:r><w:moveTo w:id='2' w:author='a'><w:r><w:t>moved</w:t>"
             "</w:r></w:moveTo></w:p>",
             "amoved", "amoved"},
        Case{"bidi_containers_and_simple_field",
             "<w:p><w:dir w:val='rtl'><w:r><w:t>ab</w:t></w:r></w:dir><w:bdo w:val='ltr'><w:r>"
             "<w:t>c</w:t></w:r></w:bdo><w:fldSimple w:instr=' PAGE '><w:r><w:t>3</w:t></w:r>"
             "</w:fldSimple></w:p>",
             "abc3", "abc3"},
        Case{"text_box_text_is_the_boxs_not_the_paragraphs",
             "<w:p><w:r><w:t>外</w:t></w:r><w:r><w:pict><v:shape "
             "xmlns:v='urn:schemas-microsoft-com:vml'><v:textbox><w:txbxContent><w:p><w:r><w:t>"
             "內</w:t><w:br/></w:r><w:ins w:id='1' w:author='a'/></w:p></w:txbxContent>"
             "</v:textbox></v:shape></w:pict><w:tab/></w:r></w:p>",
             "外\t", "外\t"},
        // A field's code holds "w:ins" as text only ("w:instrText"): the tab stays.
        Case{"field_with_tabs_is_no_tracked_change",
             "<w:p><w:r><w:t>第一章</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar "
             "w:fldCharType='begin'/></w:r><w:r><w:instrText xml:space='preserve'> PAGEREF "
             "_Toc1 \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType='separate'/></w:r>"
             "<w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType='end'/></w:r></w:p>",
             "第一章\t3", "第一章\t3"},
        Case{"text_that_mentions_revisions_is_text",
             "<w:p><w:r><w:t>w:del w:ins w:br</w:t><w:tab/></w:r></w:p>", "w:del w:ins w:br\t",
             "w:del w:ins w:br\t"}));

// The suite shares its name with the fixture class above. GoogleTest accepts that because the
// parameterized tests are registered as Cases/AcceptedText, so the two kinds of test do not meet
// in one suite.
TEST(AcceptedText, LibreOfficeDocument) {
    auto document = WordDocument::open(data_file("libreoffice_features.docx"));
    std::vector<std::string> texts;
    for (const auto& p : document.body().paragraphs()) {
        texts.push_back(Document::get_accepted_text(p));
    }
    // Comparing the whole list also pins the number and order of the body's paragraphs. The Ttff
    // test on the same file relies on that order, as it picks paragraphs 1 and 2 by index.
    EXPECT_EQ(texts, (std::vector<std::string>{"Split 【買受人】 here", "Kept inserted and gone",
                                               "Before break$$$page$$$", "After break",
                                               "Visit the site now", "Page 2 of doc",
                                               "Tabherenext line", "Picture: "}));
}

// Elements must be matched by namespace and local name, since a producer may bind any prefix to
// the main namespace or make it the default.
TEST(AcceptedText, AnyPrefixForTheMainNamespace) {
    ScratchFolder dir;
    // The first paragraph uses the prefix x throughout, the second the default namespace. The
    // second still declares w for its break's type, because a default namespace does not apply to
    // attributes: a plain type='page' would be in no namespace and, as the case above shows, would
    // not count as a page break.
    write_docx(dir / "in.docx",
               std::string("<x:document xmlns:x='") + docweave::testing::kWNamespace +
                   "'><x:body><x:p><x:r><x:t>A</x:t><x:br x:type='page'/></x:r><x:ins x:id='1' "
                   "x:author='a'><x:r><x:t>B</x:t></x:r></x:ins></x:p><p xmlns='" +
                   docweave::testing::kWNamespace + "'><r><t>C</t><br xmlns:w='" +
                   docweave::testing::kWNamespace +
                   "' w:type='page'/></r></p></x:body></x:document>");
    auto document = WordDocument::open(dir / "in.docx");
    const auto paragraphs = document.body().paragraphs();
    // The page break in the first run gives the marker, and the B that follows comes from inside
    // the tracked insertion, so both kinds of element were recognised under x.
    EXPECT_EQ(Document::get_accepted_text(paragraphs[0]), "A$$$page$$$B");
    EXPECT_EQ(Document::get_accepted_text(paragraphs[1]), "C$$$page$$$");
}

// The reading is decided by elements, never by texts: namespace declarations that merely hold
// "w:del" or declare a prefix "del" or "ins" (on the paragraph's ancestors, repeated or not)
// leave a plain paragraph plain, its tab kept.
struct AncestorDeclarationCase {
    // This becomes the end of the test's name through the generator passed below, so it must be
    // unique and made of letters, digits and underscores.
    const char* name;
    // The markup is put together at run time by tab_document, so the case owns it as a string; a
    // pointer into that function's result would dangle.
    std::string document;  // word/document.xml with one paragraph "a", tab, "b"
    const char* accepted;  // get_accepted_text and _get_accepted_text
};
void PrintTo(const AncestorDeclarationCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a one-paragraph document whose elements all use the given prefix, with extra declarations
// pasted as they stand into the root's and the body's start tags. With the prefix "s" and
// "xmlns:del='urn:d'" on the root, the root begins <s:document xmlns:s='...' xmlns:del='urn:d'>.
std::string tab_document(const std::string& prefix, const std::string& root_declarations,
                         const std::string& body_declarations) {
    const std::string p = prefix + ":";
    return "<" + p + "document xmlns:" + prefix + "='" + docweave::testing::kWNamespace + "' " +
           root_declarations + "><" + p + "body " + body_declarations + "><" + p + "p><" + p +
           "r><" + p + "t>a</" + p + "t><" + p + "tab/><" + p + "t>b</" + p + "t></" + p + "r></" +
           p + "p></" + p + "body></" + p + "document>";
}

class AncestorDeclaration : public ::testing::TestWithParam<AncestorDeclarationCase> {};

// Both readers must give "a\tb". Had a declaration been taken for a tracked change,
// get_accepted_text would have taken the paragraph apart and the tab would be missing.
TEST_P(AncestorDeclaration, NeverDecidesTheReading) {
    ScratchFolder dir;
    write_docx(dir / "in.docx", GetParam().document);
    auto document = WordDocument::open(dir / "in.docx");
    const auto p = document.body().paragraphs().at(0);
    EXPECT_EQ(Document::get_accepted_text(p), GetParam().accepted);
    EXPECT_EQ(Document::_get_accepted_text(p), GetParam().accepted);
}

// Two cases declare xmlns:v twice on one element, which the XML namespace rules forbid, so they
// also require that opening such a document succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, AncestorDeclaration,
    ::testing::Values(
        AncestorDeclarationCase{"repeated_on_the_root_only_the_first_counts",
                                tab_document("w", "xmlns:v='urn:v' xmlns:v='w:del'", ""), "a\tb"},
        AncestorDeclarationCase{"repeated_on_the_body_only_the_first_counts",
                                tab_document("w", "", "xmlns:v='urn:v' xmlns:v='w:ins'"), "a\tb"},
        AncestorDeclarationCase{"needle_in_a_root_declarations_name",
                                tab_document("s", "xmlns:del='urn:d'", ""), "a\tb"},
        AncestorDeclarationCase{"needle_in_a_body_declarations_name",
                                tab_document("s", "", "xmlns:ins='urn:i'"), "a\tb"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cases for ttff, which takes a paragraph's markup as a string and reads less than the two readers
// above: from each run that is a direct child of the root it takes one break and one text at most.
struct RunCase {
    const char* name;
    const char* inner;  // children of the root w:p
    const char* text;
};
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class Ttff : public ::testing::TestWithParam<RunCase> {};

// ttff parses the string by itself, with no document around it to supply the prefix, so the root
// has to declare w. The last check of this file shows the error raised without it.
TEST_P(Ttff, ReadsTheParagraphsOwnRuns) {
    const std::string xml = std::string("<w:p xmlns:w='") + docweave::testing::kWNamespace + "'>" +
                            GetParam().inner + "</w:p>";
    EXPECT_EQ(Document::ttff(xml), GetParam().text);
}

// For each run the marker comes first, if the run's first w:br is a page break, and then the run's
// first w:t. So A followed by a page break in one run gives "$$$AAAA$$$A", and a line break
// standing before a page break hides the latter. The marker differs from the $$$page$$$ of
// get_accepted_text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ttff,
    ::testing::Values(
        RunCase{"two_runs", "<w:r><w:t>A</w:t></w:r><w:r><w:t>B</w:t></w:r>", "AB"},
        RunCase{"marker_before_text_whatever_the_order",
                "<w:r><w:t>A</w:t><w:br w:type='page'/></w:r>", "$$$AAAA$$$A"},
        RunCase{"line_break_gives_nothing", "<w:r><w:br/><w:t>A</w:t></w:r>", "A"},
        RunCase{"only_the_first_break_counts",
                "<w:r><w:br/><w:br w:type='page'/><w:t>A</w:t></w:r>", "A"},
        RunCase{"only_the_first_text_counts", "<w:r><w:t>A</w:t><w:t>B</w:t></w:r>", "A"},
        RunCase{"nested_runs_are_not_visited",
                "<w:ins w:id='1' w:author='a'><w:r><w:t>X</w:t></w:r></w:ins><w:hyperlink>"
                "<w:r><w:t>Y</w:t></w:r></w:hyperlink><w:r><w:t>Z</w:t></w:r>",
                "Z"},
        RunCase{"deleted_text_only", "<w:r><w:delText>gone</w:delText></w:r>", ""},
        RunCase{"empty_paragraph", "", ""}));

TEST(Ttff, ParagraphMarkupFromTheLibraryAndBadMarkup) {
    auto document = WordDocument::open(data_file("libreoffice_features.docx"));
    const auto paragraphs = document.body().paragraphs();
    // Within one run the marker would precede the text, so this result means that the page break
    // stands in a later run than "Before break".
    EXPECT_EQ(Document::ttff(paragraphs[2].markup()), "Before break$$$AAAA$$$");
    // The inserted word, which get_accepted_text reads as "Kept inserted and gone", lies in a run
    // nested in w:ins. ttff skips it, and the spaces on either side of it are left next to each
    // other.
    EXPECT_EQ(Document::ttff(paragraphs[1].markup()), "Kept  and gone");
    // The root here is a body, and its run is a grandchild. ttff does not look for paragraphs
    // below the root, so the answer is empty text and not an error.
    EXPECT_EQ(Document::ttff(std::string("<w:body xmlns:w='") + docweave::testing::kWNamespace +
                             "'><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body>"),
              "");
    // Markup that ends before its elements are closed raises the library's own error instead of
    // giving a partial text.
    EXPECT_THROW(Document::ttff("<w:p><w:r>"), DocweaveError);
    EXPECT_THROW(Document::ttff("<w:p><w:r><w:t>x</w:t></w:r></w:p>"), DocweaveError);  // no xmlns
}

}  // namespace
