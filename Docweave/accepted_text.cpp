// The accepted-text readers. Both look at a paragraph's markup as text first: a paragraph whose
// markup shows no tracked change (and, for get_accepted_text, no break) is read as plain text,
// which keeps ordinary paragraphs off the parsing path.
#include <initializer_list>

#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave {

namespace xml = wordml::xml;

namespace {

// Whether the markup mentions any of `locals` under the prefix the paragraph gives the main
// namespace ("w:del" ... in the usual case; "<del" ... when it is the default namespace). A
// plain substring test: "w:delText" and "w:instrText" count too.
bool mentions(const wordml::Paragraph& p, std::string_view markup,
              std::initializer_list<std::string_view> locals) {
    const auto prefix = xml::prefix_of(p.node().name());
    for (auto local : locals) {
        const std::string needle = prefix.empty() ? "<" + std::string(local)
                                                  : std::string(prefix) + ":" + std::string(local);
        if (markup.find(needle) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string text_of(pugi::xml_node element) {
    std::string out;
    for (auto node : element.children())
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            out += node.value();
    return out;
}

bool is_page_break(pugi::xml_node node) {
    return xml::is(node, xml::kW, "br") && xml::attribute_value(node, xml::kW, "type") == "page";
}

// Parses markup text on its own; its prefixes must all be declared in it.
pugi::xml_node parse_markup(pugi::xml_document& tree, std::string_view markup,
                            std::string_view what) {
    xml::parse(tree, markup, what);
    const auto root = tree.document_element();
    xml::check_prefixes(root, what);
    return root;
}

}  // namespace

std::string Docweave::Document::get_accepted_text(const wordml::Paragraph& p) {
    const std::string markup = p.markup();
    if (!mentions(p, markup, {"del", "ins", "br"}))
        return p.text();
    pugi::xml_document tree;
    const auto root = parse_markup(tree, markup, "paragraph markup");
    std::string out;
    for (auto run : xml::descendants(root, xml::kW, "r")) {
        for (auto child : run.children()) {
            if (is_page_break(child))
                out += kPageMarker;
            else if (xml::is(child, xml::kW, "t"))
                out += text_of(child);
        }
    }
    return out;
}

std::string Docweave::Document::_get_accepted_text(const wordml::Paragraph& p) {
    const std::string markup = p.markup();
    if (!mentions(p, markup, {"del", "ins"}))
        return p.text();
    pugi::xml_document tree;
    const auto root = parse_markup(tree, markup, "paragraph markup");
    std::string out;
    for (auto t : xml::descendants(root, xml::kW, "t"))
        out += text_of(t);
    return out;
}

std::string Docweave::Document::ttff(std::string_view markup) {
    pugi::xml_document tree;
    const auto root = parse_markup(tree, markup, "ttff markup");
    std::string out;
    for (auto run : xml::children(root, xml::kW, "r")) {
        if (is_page_break(xml::child(run, xml::kW, "br")))
            out += kRunPageMarker;
        out += text_of(xml::child(run, xml::kW, "t"));
    }
    return out;
}

}  // namespace docweave
