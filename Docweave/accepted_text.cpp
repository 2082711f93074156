// The accepted-text readers. Both look at a paragraph's markup as text first: a paragraph whose
// markup shows no tracked change (and, for get_accepted_text, no break) is read as plain text,
// which keeps ordinary paragraphs off the parsing path. That test reads the markup straight from
// the tree (every name, value and text it would be written from), so an ordinary paragraph is
// never written out: execute_set and the listings read every body paragraph this way.
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave {

namespace xml = wordml::xml;

namespace {

// Whether the paragraph's markup (Paragraph::markup) mentions any of `locals` under the prefix
// the paragraph gives the main namespace ("w:del" ... in the usual case; "<del" ... when it is
// the default namespace). A plain substring test: "w:delText" and "w:instrText" count too.
//
// The test runs on the tree the markup is written from, with the same outcome: no needle holds
// a character that escaping writes or that separates names, values and texts in markup, so a
// needle occurs in the markup exactly when it occurs in an element or attribute name, an
// attribute value, a text, or a namespace declaration the markup adds from the ancestors; and
// "<del" starts exactly the unprefixed element names beginning with "del".
bool mentions(const wordml::Paragraph& p, std::initializer_list<std::string_view> locals) {
    const auto prefix = xml::prefix_of(p.node().name());
    // Whether `text` holds prefix + ":" + one of `locals`. Names and values are read as the
    // NUL-terminated texts the tree holds, in one pass from colon to colon.
    const auto holds_needle = [&](const char* text) {
        if (prefix.empty())  // "<" + local: only a start tag holds "<" in markup
            return false;
        for (const char* colon = std::strchr(text, ':'); colon;
             colon = std::strchr(colon + 1, ':')) {
            if (static_cast<std::size_t>(colon - text) < prefix.size() ||
                colon[-1] != prefix.back() ||
                std::string_view(colon - prefix.size(), prefix.size()) != prefix)
                continue;
            for (auto local : locals)
                if (colon[1] == local.front() &&
                    std::strncmp(colon + 1, local.data(), local.size()) == 0)
                    return true;
        }
        return false;
    };
    const auto element_mentions = [&](pugi::xml_node element) {
        const char* name = element.name();
        if (prefix.empty()) {
            for (auto local : locals)
                if (std::strncmp(name, local.data(), local.size()) == 0)
                    return true;
        } else if (holds_needle(name)) {
            return true;
        }
        for (auto attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute())
            if (holds_needle(attribute.name()) || holds_needle(attribute.value()))
                return true;
        return false;
    };

    // The paragraph and everything in it.
    for (auto node = p.node(); node;) {
        const auto type = node.type();
        if (type == pugi::node_element ? element_mentions(node) : holds_needle(node.value()))
            return true;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != p.node() && !node.next_sibling())
            node = node.parent();
        node = node == p.node() ? pugi::xml_node() : node.next_sibling();
    }
    // The declarations the markup adds: those of the ancestors that no closer element (the
    // paragraph included) makes again, each written as name="value", so a needle may sit in
    // either ("xmlns:del" holds "s:del"). Of a name repeated on one element (pugixml lets
    // repeated attributes through) the markup writes only the first.
    if (prefix.empty())
        return false;
    // The root's declarations (often thirty) first go through the table of them, when the tree
    // has one: the name "xmlns:" + d holds a needle only where "xmlns" ends with the prefix and d
    // starts with a local, so a root none of whose declarations can hold one is passed over.
    const auto* root_table = xml::root_namespaces(p.node());
    const auto root_may_hold = [&] {
        const bool names_may = std::string_view("xmlns").ends_with(prefix);
        for (const auto& [declared, uri] : root_table->declarations()) {
            if (holds_needle(uri.data()))
                return true;
            for (auto local : locals)
                if (names_may && declared.starts_with(local))
                    return true;
        }
        return false;
    };
    for (auto node = p.node().parent(); node && node.type() == pugi::node_element;
         node = node.parent()) {
        if (root_table && node.parent().type() == pugi::node_document && !root_may_hold())
            break;
        for (auto attribute = node.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const std::string_view name = attribute.name();
            if (!(name == "xmlns" || name.starts_with("xmlns:")) ||
                !(holds_needle(attribute.name()) || holds_needle(attribute.value())) ||
                node.attribute(attribute.name()) != attribute)
                continue;
            bool shadowed = false;
            for (auto closer = p.node(); closer != node; closer = closer.parent())
                shadowed = shadowed || closer.attribute(attribute.name());
            if (!shadowed)
                return true;
        }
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

// Markup text parsed on its own; its prefixes must all be declared in it. Parsed in place with
// a table of its root's declarations, where a paragraph's markup carries all of them.
struct ParsedMarkup {
    std::string text;
    pugi::xml_document tree;
    xml::RootNamespaces namespaces{tree};
    pugi::xml_node root;

    ParsedMarkup(std::string markup, std::string_view what) : text(std::move(markup)) {
        xml::parse_in_place(tree, text, what);
        namespaces.note_parsed_text(text);
        root = tree.document_element();
        xml::check_prefixes(root, what);
    }
};

}  // namespace

std::string Docweave::Document::get_accepted_text(const wordml::Paragraph& p) {
    if (!mentions(p, {"del", "ins", "br"}))
        return p.text();
    const ParsedMarkup parsed(p.markup(), "paragraph markup");
    std::string out;
    for (auto run : xml::descendants(parsed.root, xml::kW, "r")) {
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
    if (!mentions(p, {"del", "ins"}))
        return p.text();
    const ParsedMarkup parsed(p.markup(), "paragraph markup");
    std::string out;
    for (auto t : xml::descendants(parsed.root, xml::kW, "t"))
        out += text_of(t);
    return out;
}

std::string Docweave::Document::ttff(std::string_view markup) {
    const ParsedMarkup parsed(std::string(markup), "ttff markup");
    std::string out;
    for (auto run : xml::children(parsed.root, xml::kW, "r")) {
        if (is_page_break(xml::child(run, xml::kW, "br")))
            out += kRunPageMarker;
        out += text_of(xml::child(run, xml::kW, "t"));
    }
    return out;
}

}  // namespace docweave
