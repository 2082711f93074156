// Namespace-aware matching and creation: the same operations whatever prefix a producer chose.
#include <memory>

#include <gtest/gtest.h>

#include "Docweave/package/error.h"
#include "Docweave/wordml/schema_order.h"
#include "Docweave/wordml/xml_names.h"

namespace xml = docweave::wordml::xml;

namespace {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

pugi::xml_node load(pugi::xml_document& doc, const std::string& text) {
    xml::parse(doc, text, "test markup");
    return doc.document_element();
}

TEST(XmlNames, MatchesByNamespaceWhateverThePrefix) {
    for (const std::string& root : {
             std::string("<w:p xmlns:w='") + kW + "'><w:r/></w:p>",
             std::string("<ns0:p xmlns:ns0='") + kW + "'><ns0:r/></ns0:p>",
             std::string("<p xmlns='") + kW + "'><r/></p>",
         }) {
        pugi::xml_document doc;
        const auto p = load(doc, root);
        EXPECT_TRUE(xml::is(p, xml::kW, "p")) << root;
        EXPECT_TRUE(xml::child(p, xml::kW, "r")) << root;
    }
}

TEST(XmlNames, PrefixBoundElsewhereOrRedeclaredDoesNotMatch) {
    pugi::xml_document doc;
    const auto p = load(doc, std::string("<w:p xmlns:w='urn:other'><w:r/>"
                                         "<x:r xmlns:x='") +
                                 kW +
                                 "'/>"
                                 "<w:r xmlns:w='" +
                                 kW + "'/></w:p>");
    EXPECT_FALSE(xml::is(p, xml::kW, "p"));
    const auto runs = xml::children(p, xml::kW, "r");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_STREQ(runs[0].name(), "x:r");
}

TEST(XmlNames, UnprefixedAttributesAreInNoNamespace) {
    pugi::xml_document doc;
    const auto br =
        load(doc, std::string("<w:br xmlns:w='") + kW + "' type='page' w:clear='all'/>");
    EXPECT_FALSE(xml::attribute(br, xml::kW, "type"));
    EXPECT_EQ(xml::attribute_value(br, xml::kW, "clear"), "all");
}

TEST(XmlNames, CreatesWithTheBoundPrefixOrDeclaresOneOnTheRoot) {
    pugi::xml_document doc;
    auto p = load(doc, std::string("<p xmlns='") + kW + "'><r/></p>");
    auto t = xml::append(xml::child(p, xml::kW, "r"), xml::kW, "t");
    xml::set_attribute(t, xml::kXml, "space", "preserve");
    xml::set_attribute(t, xml::kW, "val", "1");
    EXPECT_EQ(xml::to_string(doc), std::string("<p xmlns=\"") + kW + "\" xmlns:w=\"" + kW +
                                       "\"><r><t xml:space=\"preserve\" w:val=\"1\"/></r></p>");
}

TEST(XmlNames, DeclaredPrefixAvoidsOneTakenByAnotherNamespace) {
    pugi::xml_document doc;
    auto root = load(doc, "<w:root xmlns:w='urn:not-word'/>");
    EXPECT_EQ(xml::element_name(root, xml::kW, "p"), "w1:p");
}

TEST(XmlNames, EnsureChildKeepsSchemaOrder) {
    pugi::xml_document doc;
    auto rpr = load(doc, std::string("<w:rPr xmlns:w='") + kW +
                             "'><w:b/><w14:glow xmlns:w14='urn:w14'/><w:lang/></w:rPr>");
    namespace order = docweave::wordml::order;
    xml::ensure_child(rpr, xml::kW, "sz", order::kRunProperties);
    xml::ensure_child(rpr, xml::kW, "rFonts", order::kRunProperties);
    xml::ensure_child(rpr, xml::kW, "rPrChange", order::kRunProperties);
    xml::ensure_child(rpr, xml::kW, "sz", order::kRunProperties);  // already there
    std::string names;
    for (auto child : rpr.children()) {
        names += std::string(child.name()) + " ";
    }
    EXPECT_EQ(names, "w:rFonts w:b w14:glow w:sz w:lang w:rPrChange ");
}

TEST(XmlNames, MarkupCarriesTheNamespacesInScope) {
    pugi::xml_document doc;
    auto root = load(doc, std::string("<w:document xmlns:w='") + kW +
                              "' xmlns:r='urn:r'><w:body><w:p xmlns:x='urn:x'><w:r/></w:p>"
                              "</w:body></w:document>");
    const auto p = xml::child(xml::child(root, xml::kW, "body"), xml::kW, "p");
    const auto markup = xml::markup_with_namespaces(p);
    EXPECT_EQ(markup, std::string("<w:p xmlns:w=\"") + kW +
                          "\" xmlns:r=\"urn:r\" xmlns:x=\"urn:x\"><w:r/></w:p>");
    pugi::xml_document again;
    EXPECT_TRUE(xml::is(load(again, markup), xml::kW, "p"));
}

TEST(XmlNames, MalformedMarkupAndDoctypeAreClearErrors) {
    pugi::xml_document doc;
    try {
        xml::parse(doc, "<a><b></a>", "word/document.xml of x.docx");
        FAIL();
    } catch (const docweave::DocweaveError& error) {
        EXPECT_STREQ(error.what(),
                     "word/document.xml of x.docx is not well-formed XML: Start-end tags "
                     "mismatch (at byte 8)");
    }
    // A DTD with an entity must neither expand nor load anything: it is refused.
    EXPECT_THROW(
        xml::parse(doc, "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>", "part"),
        docweave::DocweaveError);
}

TEST(XmlNames, UndeclaredPrefixIsReported) {
    pugi::xml_document doc;
    auto root = load(doc, "<w:p><w:r/></w:p>");
    EXPECT_THROW(xml::check_prefixes(root, "markup"), docweave::DocweaveError);
}

TEST(XmlNames, WhitespaceOnlyTextSurvives) {
    pugi::xml_document doc;
    const std::string text = std::string("<w:t xmlns:w='") + kW + "' xml:space='preserve'> </w:t>";
    load(doc, text);
    EXPECT_EQ(std::string(doc.document_element().text().get()), " ");
}

}  // namespace

// The table of root declarations is a shortcut only: every lookup in a tree with one must give
// what the walk over the ancestors gives in the same tree without one, also where prefixes are
// declared below the root (pictures declare a: and pic: on their own elements), redeclared with
// another URI, or merely mentioned in text.
struct ScopeCase {
    const char* name;
    std::string markup;
};

void PrintTo(const ScopeCase& c, std::ostream* os) {
    *os << c.name;
}

class RootTable : public testing::TestWithParam<ScopeCase> {};

// Every element of the tree with the prefixes each lookup might ask about.
std::vector<std::pair<pugi::xml_node, std::string>> lookups(pugi::xml_node root) {
    std::vector<std::pair<pugi::xml_node, std::string>> out;
    const std::vector<std::string> prefixes = {"", "w", "a", "pic", "r", "x", "xml", "nope"};
    auto visit = [&](auto&& self, pugi::xml_node element) -> void {
        for (const auto& prefix : prefixes) {
            out.emplace_back(element, prefix);
        }
        for (auto child : element.children()) {
            if (child.type() == pugi::node_element) {
                self(self, child);
            }
        }
    };
    visit(visit, root);
    return out;
}

TEST_P(RootTable, AnswersAsTheWalkDoes) {
    std::string text = GetParam().markup;
    pugi::xml_document with_table;
    xml::RootNamespaces table(with_table);
    xml::parse_in_place(with_table, text, "test markup");
    table.note_parsed_text(text);
    pugi::xml_document plain;
    load(plain, GetParam().markup);

    const auto fast = lookups(with_table.document_element());
    const auto slow = lookups(plain.document_element());
    ASSERT_EQ(fast.size(), slow.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        const auto& [element, prefix] = fast[i];
        EXPECT_EQ(xml::namespace_of_prefix(element, prefix),
                  xml::namespace_of_prefix(slow[i].first, prefix))
            << "<" << element.name() << "> prefix \"" << prefix << "\"";
        // Either tree may pick another of the prefixes bound there; each must be right.
        EXPECT_EQ(xml::namespace_of_prefix(element, xml::prefix_for(element, kW)), kW)
            << "<" << element.name() << ">";
        EXPECT_EQ(xml::namespace_of_prefix(slow[i].first, xml::prefix_for(slow[i].first, kW)), kW);
    }
    // Both trees had to declare the same prefixes (none where the root binds the namespace).
    EXPECT_EQ(xml::to_string(with_table), xml::to_string(plain));
}

const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";

INSTANTIATE_TEST_SUITE_P(
    Trees, RootTable,
    testing::Values(
        ScopeCase{"AllAtRoot", std::string("<w:document xmlns:w='") + kW + "' xmlns:r='urn:r'>" +
                                   "<w:body><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body>" +
                                   "</w:document>"},
        ScopeCase{"PictureDeclaresItsOwn",
                  std::string("<w:document xmlns:w='") + kW + "'><w:body><w:p><w:r>" +
                      "<a:graphic xmlns:a='" + kA + "'><a:graphicData>" +
                      "<pic:pic xmlns:pic='urn:pic'/></a:graphicData></a:graphic>" +
                      "</w:r></w:p></w:body></w:document>"},
        ScopeCase{"MainPrefixRedeclaredBelow",
                  std::string("<w:document xmlns:w='") + kW + "' xmlns:x='" + kW +
                      "'><w:body><w:p xmlns:w='urn:other'><w:r/><x:r/></w:p>" +
                      "<w:p/></w:body></w:document>"},
        ScopeCase{"DefaultNamespaceBelow", std::string("<w:document xmlns:w='") + kW +
                                               "'><w:body><p xmlns='" + kW +
                                               "'><r/></p></w:body></w:document>"},
        ScopeCase{"TextMentionsADeclaration",
                  std::string("<w:document xmlns:w='") + kW +
                      "'><w:body><w:p><w:r><w:t>xmlns:w=&quot;urn:x&quot; xmlns</w:t></w:r>" +
                      "</w:p></w:body></w:document>"},
        ScopeCase{"RootWithoutDeclarations", "<doc><w:p xmlns:w='urn:w'><w:r/></w:p></doc>"},
        ScopeCase{"EscapedRootValue",
                  std::string("<w:document xmlns:w='") + kW +
                      "' xmlns:q='urn:a&amp;b'><w:body><w:p/></w:body></w:document>"}));

TEST(RootTableFollowsChanges, NewDeclarationsAndWithdrawal) {
    std::string text = "<w:document xmlns:w='urn:w'><w:body/></w:document>";
    pugi::xml_document tree;
    auto table = std::make_unique<xml::RootNamespaces>(tree);
    xml::parse_in_place(tree, text, "test markup");
    table->note_parsed_text(text);
    auto body = tree.document_element().first_child();

    // A namespace the root does not bind yet is declared there, and the table sees it.
    const auto run = xml::append(body, kW, "r");
    EXPECT_STREQ(run.name(), "w1:r");
    EXPECT_EQ(xml::namespace_of(run), kW);
    EXPECT_EQ(xml::prefix_for(body, kW), "w1");

    // Changed behind the layer's back after withdraw(): the walk reads the tree as it is.
    table->withdraw();
    body.append_attribute("xmlns:w1").set_value("urn:other");
    EXPECT_EQ(xml::namespace_of(run), "urn:other");
    table.reset();
    EXPECT_EQ(xml::namespace_of(run), "urn:other");
}
