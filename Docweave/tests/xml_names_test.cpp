// Namespace-aware matching and creation: the same operations whatever prefix a producer chose.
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
    for (auto child : rpr.children())
        names += std::string(child.name()) + " ";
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
