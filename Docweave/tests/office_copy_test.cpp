// strip_for_office: a package in, the office's copy out, as markup (no office here; the whole
// road through the office is untrusted_document_test.cpp).
#include "Docweave/office_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/tests/docx_fixture.h"

namespace docweave::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The closing slash lets rel() append a bare type name: "image" gives ".../relationships/image".
// The settings.xml row cuts that last character off again, because the r: namespace is the same
// address without the slash.
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Takes the joined results of several rel() calls. The root sets the default namespace, so the
// items need no prefix of their own.
std::string rels(const std::string& items) {
    return "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           items + "</Relationships>";
}

// Builds one relationship. The arguments are pasted in unescaped, so they must hold no quotes,
// ampersands or angle brackets. Without `external` there is no TargetMode, and the target is then
// a part of the package, taken relative to the folder of the source part: "media/a.png" from
// word/document.xml is word/media/a.png.
std::string rel(const std::string& id, const std::string& type, const std::string& target,
                bool external = false) {
    // The conditional needs its own parentheses, since + binds tighter than ?:.
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRel + type + "\" Target=\"" + target +
           "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// The rows in cases() fill this by position, so a change in the order of the fields has to be made
// in every row too.
struct Case {
    const char* name;
    // Rows use the w: and r: prefixes without declaring them and rely on document_xml for that;
    // the drawing's a: is declared in place.
    std::string body;
    // Part name, without a leading slash, to its content. Names are unique, so all relationships
    // of one source part go into a single rels() call.
    std::map<std::string, std::string> parts;
    // Texts the office's copy of word/document.xml (or of `part`) must hold / must not hold.
    std::vector<std::string> kept;
    // Together with gone_parts this also decides whether a report is expected at all.
    std::vector<std::string> gone;
    // A row that fills gone_parts has to spell this one out first, even when it is the default.
    std::string part = "word/document.xml";
    // Parts that must be gone from the copy.
    std::vector<std::string> gone_parts = {};
};

// Most rows pair something that must go with a near relation that must stay: r:link with r:embed,
// the HTML chunk with the text one. The chunk row states its own content types, text/html by an
// override for a.htm and text/plain by the default for the txt extension.
std::vector<Case> cases() {
    // One picture with both references: rId2 leads to a part inside the package, rId3 to a file
    // outside it. Only the second attribute may go.
    const std::string blip =
        "<w:r><w:drawing><a:blip xmlns:a=\"http://schemas.openxmlformats.org/"
        "drawingml/2006/main\" r:embed=\"rId2\" r:link=\"rId3\"/></w:drawing>"
        "</w:r>";
    // In the complex field row the instruction is in lower case after a space, so the match has to
    // cope with both. Only that field has a "separate" mark, so its absence afterwards shows that
    // the marks went with the instruction, while PAGE keeps its "begin".
    return {
        {"a linked picture loses its link, keeps its embedded bytes",
         "<w:p>" + blip + "</w:p>",
         {{"word/_rels/document.xml.rels",
           rels(rel("rId2", "image", "media/a.png") +
                rel("rId3", "image", "file:///etc/hostname", true))},
          {"word/media/a.png", "png"}},
         {"r:embed=\"rId2\""},
         {"r:link"}},
        {"an external hyperlink stays",
         "<w:p><w:hyperlink r:id=\"rId4\"><w:r><w:t>site</w:t></w:r></w:hyperlink></w:p>",
         {{"word/_rels/document.xml.rels", rels(rel("rId4", "hyperlink", "http://x.test/", true))}},
         {"http://x.test/"},
         {},
         "word/_rels/document.xml.rels"},
        {"a complex INCLUDETEXT field becomes its result; a PAGE field stays",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> includetext "
         "\"/etc/passwd\"</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
         "<w:r><w:t>cached</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText>"
         "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
         {},
         {"<w:t>cached</w:t>", "PAGE", "w:fldCharType=\"begin\"/>"},
         {"includetext", "w:fldCharType=\"separate\""}},
        {"a simple DDEAUTO field becomes its result",
         "<w:p><w:fldSimple w:instr=\"DDEAUTO excel x\"><w:r><w:t>old value</w:t></w:r>"
         "</w:fldSimple></w:p>",
         {},
         {"<w:r><w:t>old value</w:t></w:r>"},
         {"fldSimple", "DDEAUTO"}},
        {"an HTML altChunk goes with its part; a plain-text one stays",
         "<w:altChunk r:id=\"rId5\"/><w:altChunk r:id=\"rId6\"/><w:p/>",
         {{"word/_rels/document.xml.rels",
           rels(rel("rId5", "aFChunk", "a.htm") + rel("rId6", "aFChunk", "b.txt"))},
          {"word/a.htm", "<html/>"},
          {"word/b.txt", "plain"},
          {"[Content_Types].xml",
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"txt\" ContentType=\"text/plain\"/>"
           "<Override PartName=\"/word/a.htm\" ContentType=\"text/html\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"}},
         {"r:id=\"rId6\""},
         {"rId5"},
         "word/document.xml",
         {"word/a.htm"}},
        {"the attached template and a VBA project go",
         "<w:p/>",
         {{"word/_rels/document.xml.rels",
           rels(rel("rId7", "settings", "settings.xml") + rel("rId8", "vbaProject", "vba.bin"))},
          {"word/vba.bin", "code"},
          {"word/settings.xml",
           "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"" +
               std::string(kRel).substr(0, std::string(kRel).size() - 1) +
               "\"><w:attachedTemplate r:id=\"rId1\"/><w:zoom w:percent=\"100\"/></w:settings>"},
          {"word/_rels/settings.xml.rels",
           rels(rel("rId1", "attachedTemplate", "http://x.test/t.dotm", true))}},
         {"w:zoom"},
         {"attachedTemplate"},
         "word/settings.xml",
         {"word/vba.bin"}},
        {"parts no relationship reaches go",
         "<w:p/>",
         {{"word/orphan.xml", "<x/>"}, {"content.xml", "<office:document-content/>"}},
         {},
         {},
         "word/document.xml",
         {"word/orphan.xml", "content.xml"}},
    };
}

// Each row gets a folder and a package of its own, so nothing carries over from one row to the
// next.
TEST(OfficeCopy, LeavesOutWhatReachesOutAndKeepsTheRest) {
    // The loop keeps the returned vector alive to its end, so the reference to each row stays
    // valid.
    for (const Case& c : cases()) {
        // All rows share one test, so the row's name has to be added to any failure message.
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        write_docx(folder / "in.docx", document_xml(c.body), c.parts);
        Package package = Package::open(folder / "in.docx");
        // The package is changed in place: the checks below read the same object, and nothing is
        // written back to in.docx.
        const std::vector<std::string> report = strip_for_office(package);
        const std::string text = package.read_part(c.part);
        // These are plain substring searches in the markup, so the order of attributes and the
        // spacing count.
        for (const std::string& kept : c.kept) {
            EXPECT_THAT(text, HasSubstr(kept));
        }
        for (const std::string& gone : c.gone) {
            EXPECT_THAT(text, Not(HasSubstr(gone)));
        }
        // Asked of the package itself, since a part could lose its reference in the markup and
        // still be carried along.
        for (const std::string& part : c.gone_parts) {
            EXPECT_FALSE(package.has_part(part)) << part;
        }
        // A report is due exactly when the row expects a loss. The external hyperlink row lists
        // none, so its report must be empty; the orphan row lists two parts and no text, so its
        // report must not be.
        EXPECT_EQ(report.empty(), c.gone.empty() && c.gone_parts.empty())
            << ::testing::PrintToString(report);
    }
}

// The counterpart of the rows above: plain text with full-width brackets and a styles part must
// give nothing to report, so a rule that grows too wide fails here.
TEST(OfficeCopy, AnOrdinaryDocumentIsLeftAsItWas) {
    ScratchFolder folder;
    write_docx(folder / "in.docx",
               document_xml("<w:p><w:r><w:t>買受人：【買受人】</w:t></w:r></w:p>"),
               {{"word/styles.xml", styles_with_table_grid()}});
    Package package = Package::open(folder / "in.docx");
    EXPECT_THAT(strip_for_office(package), IsEmpty());
}

}  // namespace
}  // namespace docweave::testing
