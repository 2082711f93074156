// Namespace-aware matching and creation: the same operations whatever prefix a producer chose.

#include <gtest/gtest.h>

#include "Docweave/package/error.h"
#include "Docweave/wordml/schema_order.h"
#include "Docweave/wordml/xml_names.h"

namespace xml = docweave::wordml::xml;

namespace {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Markup parsed in place with the context of its tree.
struct Parsed {
    explicit Parsed(const std::string& text) : tree(text, "test markup") {}
    pugi::xml_node root() const { return tree.document.document_element(); }
    xml::Tree tree;
    xml::Namespaces& names = tree.names;
};

TEST(XmlNames, MatchesByNamespaceWhateverThePrefix) {
    for (const std::string& root : {
             std::string("<w:p xmlns:w='") + kW + "'><w:r/></w:p>",
             std::string("<ns0:p xmlns:ns0='") + kW + "'><ns0:r/></ns0:p>",
             std::string("<p xmlns='") + kW + "'><r/></p>",
         }) {
        Parsed doc(root);
        const auto p = doc.root();
        EXPECT_TRUE(xml::is(doc.names, p, xml::kW, "p")) << root;
        EXPECT_TRUE(xml::child(doc.names, p, xml::kW, "r")) << root;
    }
}

TEST(XmlNames, PrefixBoundElsewhereOrRedeclaredDoesNotMatch) {
    Parsed doc(std::string("<w:p xmlns:w='urn:other'><w:r/>"
                           "<x:r xmlns:x='") +
               kW +
               "'/>"
               "<w:r xmlns:w='" +
               kW + "'/></w:p>");
    const auto p = doc.root();
    EXPECT_FALSE(xml::is(doc.names, p, xml::kW, "p"));
    const auto runs = xml::children(doc.names, p, xml::kW, "r").to_vector();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_STREQ(runs[0].name(), "x:r");
}

TEST(XmlNames, UnprefixedAttributesAreInNoNamespace) {
    Parsed doc(std::string("<w:br xmlns:w='") + kW + "' type='page' w:clear='all'/>");
    const auto br = doc.root();
    EXPECT_FALSE(xml::attribute(doc.names, br, xml::kW, "type"));
    EXPECT_EQ(xml::attribute_value(doc.names, br, xml::kW, "clear"), "all");
}

TEST(XmlNames, CreatesWithTheBoundPrefixOrDeclaresOneOnTheRoot) {
    Parsed doc(std::string("<p xmlns='") + kW + "'><r/></p>");
    auto& names = doc.names;
    auto t = xml::append(names, xml::child(names, doc.root(), xml::kW, "r"), xml::kW, "t");
    xml::set_attribute(names, t, xml::kXml, "space", "preserve");
    xml::set_attribute(names, t, xml::kW, "val", "1");
    EXPECT_EQ(xml::to_string(doc.tree.document),
              std::string("<p xmlns=\"") + kW + "\" xmlns:w=\"" + kW +
                  "\"><r><t xml:space=\"preserve\" w:val=\"1\"/></r></p>");
}

TEST(XmlNames, DeclaredPrefixAvoidsOneTakenByAnotherNamespace) {
    Parsed doc("<w:root xmlns:w='urn:not-word'/>");
    EXPECT_EQ(xml::element_name(doc.names, doc.root(), xml::kW, "p"), "w1:p");
}

TEST(XmlNames, EnsureChildKeepsSchemaOrder) {
    Parsed doc(std::string("<w:rPr xmlns:w='") + kW +
               "'><w:b/><w14:glow xmlns:w14='urn:w14'/><w:lang/></w:rPr>");
    const auto rpr = doc.root();
    namespace order = docweave::wordml::order;
    xml::ensure_child(doc.names, rpr, xml::kW, "sz", order::kRunProperties);
    xml::ensure_child(doc.names, rpr, xml::kW, "rFonts", order::kRunProperties);
    xml::ensure_child(doc.names, rpr, xml::kW, "rPrChange", order::kRunProperties);
    xml::ensure_child(doc.names, rpr, xml::kW, "sz", order::kRunProperties);  // already there
    std::string names;
    for (auto child : rpr.children()) {
        names += std::string(child.name()) + " ";
    }
    EXPECT_EQ(names, "w:rFonts w:b w14:glow w:sz w:lang w:rPrChange ");
}

TEST(XmlNames, MarkupCarriesTheNamespacesInScope) {
    Parsed doc(std::string("<w:document xmlns:w='") + kW +
               "' xmlns:r='urn:r'><w:body><w:p xmlns:x='urn:x'><w:r/></w:p>"
               "</w:body></w:document>");
    const auto p =
        xml::child(doc.names, xml::child(doc.names, doc.root(), xml::kW, "body"), xml::kW, "p");
    const auto markup = xml::markup_with_namespaces(p);
    EXPECT_EQ(markup, std::string("<w:p xmlns:w=\"") + kW +
                          "\" xmlns:r=\"urn:r\" xmlns:x=\"urn:x\"><w:r/></w:p>");
    Parsed again(markup);
    EXPECT_TRUE(xml::is(again.names, again.root(), xml::kW, "p"));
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
    Parsed doc("<w:p><w:r/></w:p>");
    EXPECT_THROW(xml::check_prefixes(doc.names, doc.root(), "markup"), docweave::DocweaveError);
}

TEST(XmlNames, WhitespaceOnlyTextSurvives) {
    pugi::xml_document doc;
    xml::parse(doc, std::string("<w:t xmlns:w='") + kW + "' xml:space='preserve'> </w:t>",
               "test markup");
    EXPECT_EQ(std::string(doc.document_element().text().get()), " ");
}

}  // namespace

// A context's shortcuts must not change an answer: every lookup, with or without the text the
// tree was parsed from, and after the writers declared what they needed, must give what a plain
// walk up the declarations gives, also where prefixes are declared below the root (pictures
// declare a: and pic: on their own elements), redeclared with another URI, or merely mentioned
// in text.
struct ScopeCase {
    const char* name;
    std::string markup;
};

void PrintTo(const ScopeCase& c, std::ostream* os) {
    *os << c.name;
}

class ContextShortcuts : public testing::TestWithParam<ScopeCase> {};

// The reference: the URI the nearest declaration of `prefix` binds, walking up from `element`.
std::string_view walked_uri(pugi::xml_node element, std::string_view prefix) {
    if (prefix == "xml") {
        return xml::kXml;
    }
    const std::string name = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (auto node = element; node.type() == pugi::node_element; node = node.parent()) {
        if (const auto declaration = node.attribute(name.c_str())) {
            return declaration.value();
        }
    }
    return {};
}

// Every element of the tree, in document order.
std::vector<pugi::xml_node> elements(pugi::xml_node root) {
    std::vector<pugi::xml_node> out;
    auto visit = [&](auto&& self, pugi::xml_node element) -> void {
        out.push_back(element);
        for (auto child : element.children()) {
            if (child.type() == pugi::node_element) {
                self(self, child);
            }
        }
    };
    visit(visit, root);
    return out;
}

TEST_P(ContextShortcuts, AnswerAsTheWalkDoes) {
    const std::vector<std::string> prefixes = {"", "w", "a", "pic", "r", "x", "xml", "nope"};
    // The same markup three ways: parsed in place with a context that knows the text, parsed
    // with one that does not, and with one whose shortcuts were dropped.
    Parsed with_text(GetParam().markup);
    pugi::xml_document copied;
    xml::parse(copied, GetParam().markup, "test markup");
    xml::Namespaces without_text(copied);
    Parsed dropped(GetParam().markup);
    dropped.names.drop_shortcuts();
    struct Variant {
        const char* name;
        pugi::xml_node root;
        xml::Namespaces& names;
    };
    const Variant variants[] = {{"with text", with_text.root(), with_text.names},
                                {"without text", copied.document_element(), without_text},
                                {"shortcuts dropped", dropped.root(), dropped.names}};
    for (const auto& variant : variants) {
        for (const auto element : elements(variant.root)) {
            for (const auto& prefix : prefixes) {
                EXPECT_EQ(xml::namespace_of_prefix(variant.names, element, prefix),
                          walked_uri(element, prefix))
                    << variant.name << ": <" << element.name() << "> prefix \"" << prefix << "\"";
            }
            EXPECT_EQ(xml::is(variant.names, element, kW, xml::local_name(element.name())),
                      walked_uri(element, xml::prefix_of(element.name())) == kW)
                << variant.name << ": <" << element.name() << ">";
            // The prefix chosen (declared on the root when none is bound) must mean the
            // namespace there, and every later lookup must see the new declaration.
            EXPECT_EQ(walked_uri(element, xml::prefix_for(variant.names, element, kW)), kW)
                << variant.name << ": <" << element.name() << ">";
        }
    }
    // All had to declare the same prefixes (none where the root binds the namespace).
    EXPECT_EQ(xml::to_string(with_text.tree.document), xml::to_string(copied));
    EXPECT_EQ(xml::to_string(dropped.tree.document), xml::to_string(copied));
}

const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";

INSTANTIATE_TEST_SUITE_P(
    Trees, ContextShortcuts,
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
        ScopeCase{"DefaultNamespaceAtRoot",
                  std::string("<document xmlns='") + kW + "'><body><p><r/></p></body></document>"},
        ScopeCase{"MainNamespaceUnboundAtRoot",
                  "<w:document xmlns:w='urn:not-word'><w:body><w:p/></w:body></w:document>"},
        ScopeCase{"TextMentionsADeclaration",
                  std::string("<w:document xmlns:w='") + kW +
                      "'><w:body><w:p><w:r><w:t>xmlns:w=&quot;urn:x&quot; xmlns</w:t></w:r>" +
                      "</w:p></w:body></w:document>"},
        // Not well-formed, but parsed: the first of the two declarations counts everywhere.
        ScopeCase{"PrefixDeclaredTwiceOnTheRoot",
                  std::string("<w:document xmlns:w='urn:other' xmlns:w='") + kW + "' xmlns:x='" +
                      kW + "' xmlns:x='urn:other'><w:body><w:p><x:r/></w:p></w:body></w:document>"},
        ScopeCase{"RootWithoutDeclarations", "<doc><w:p xmlns:w='urn:w'><w:r/></w:p></doc>"},
        ScopeCase{"EscapedRootValue",
                  std::string("<w:document xmlns:w='") + kW +
                      "' xmlns:q='urn:a&amp;b'><w:body><w:p/></w:body></w:document>"}));

// The parser takes declarations of prefixes no name can be written with ("-", "1", one holding
// a colon). Markup added in such a namespace gets a prefix of its own, so the part reads back,
// and in the namespace meant.
TEST(ContextFollowsChanges, NewMarkupAvoidsPrefixesNoNameCanStartWith) {
    for (const std::string declared : {"-", "1", "a:b"}) {
        for (const bool at_root : {true, false}) {
            const std::string declaration = "xmlns:" + declared + "='" + kW + "'";
            Parsed doc("<doc" + (at_root ? " " + declaration : std::string()) + "><body" +
                       (at_root ? std::string() : " " + declaration) + "/></doc>");
            const auto body = doc.root().first_child();
            xml::append(doc.names, body, kW, "r");
            xml::set_attribute(doc.names, body, kW, "val", "1");

            const auto text = xml::to_string(doc.tree.document);
            pugi::xml_document reread;
            ASSERT_NO_THROW(xml::parse(reread, text, "saved markup")) << text;
            const xml::Namespaces names(reread);
            const auto read_body = reread.document_element().first_child();
            EXPECT_EQ(xml::namespace_of(names, read_body.first_child()), kW) << text;
            EXPECT_EQ(xml::attribute_value(names, read_body, kW, "val"), "1") << text;
        }
    }
}

TEST(ContextFollowsChanges, OwnDeclarationsAndDroppedShortcuts) {
    Parsed doc("<w:document xmlns:w='urn:w'><w:body/></w:document>");
    auto& names = doc.names;
    auto body = doc.root().first_child();

    // A namespace the root does not bind yet is declared there, and the context sees it.
    const auto run = xml::append(names, body, kW, "r");
    EXPECT_STREQ(run.name(), "w1:r");
    EXPECT_EQ(xml::namespace_of(names, run), kW);
    EXPECT_EQ(xml::prefix_for(names, body, kW), "w1");
    EXPECT_TRUE(xml::is(names, xml::child(names, body, kW, "r"), kW, "r"));

    // Changed behind the layer's back once the shortcuts are dropped: the context reads the
    // tree as it is, as does a new one made without the text.
    names.drop_shortcuts();
    body.append_attribute("xmlns:w1").set_value("urn:other");
    EXPECT_EQ(xml::namespace_of(names, run), "urn:other");
    EXPECT_FALSE(xml::child(names, body, kW, "r"));
    EXPECT_EQ(xml::namespace_of(xml::Namespaces(doc.tree.document), run), "urn:other");
}
