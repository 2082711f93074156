// The accepted-text readers. One pass over what a reader sees of the paragraph
// (wordml/inline_content.h) gives both of its readings and tells whether it holds tracked
// changes or breaks, found as elements: a field's code or a text that merely mentions "w:ins"
// sends nothing down the accepted reading.
#include "Docweave/accepted_reading.h"
#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave {

namespace xml = wordml::xml;

namespace {

std::string text_of(pugi::xml_node element) {
    std::string out;
    for (auto node : element.children()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            out += node.value();
        }
    }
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

AcceptedText accepted_text_of(const wordml::Paragraph& p) {
    auto readings = wordml::read_texts(p.node(), Docweave::Document::kPageMarker);
    if (readings.tracked_change || readings.has_break) {
        return {std::move(readings.accepted), wordml::TextReading::accepted};
    }
    return {std::move(readings.plain), wordml::TextReading::plain};
}

std::string Docweave::Document::get_accepted_text(const wordml::Paragraph& p) {
    return accepted_text_of(p).text;
}

std::string Docweave::Document::_get_accepted_text(const wordml::Paragraph& p) {
    auto readings = wordml::read_texts(p.node(), "");
    return readings.tracked_change ? std::move(readings.accepted) : std::move(readings.plain);
}

std::string Docweave::Document::ttff(std::string_view markup) {
    const ParsedMarkup parsed(std::string(markup), "ttff markup");
    std::string out;
    for (auto run : xml::children(parsed.root, xml::kW, "r")) {
        if (is_page_break(xml::child(run, xml::kW, "br"))) {
            out += kRunPageMarker;
        }
        out += text_of(xml::child(run, xml::kW, "t"));
    }
    return out;
}

}  // namespace docweave
