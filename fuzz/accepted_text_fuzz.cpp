// Fuzzes the accepted-text readers on arbitrary markup: Document::ttff on the whole text, and
// get_accepted_text and _get_accepted_text on every WordprocessingML paragraph the text holds
// (when it parses the way a document part is parsed).
//
// The readers decide from the paragraph's markup text whether it can be read as plain text, but
// look at the tree instead of writing the markup out; they promise the same outcome as the
// substring test on Paragraph::markup(). This target checks that promise: the result must be
// Paragraph::text() when the markup holds none of the needles, and the reading of every run of
// the markup, parsed on its own, when it holds one.
//
// Only DocweaveError (markup that is not well-formed, prefixes that no declaration binds) is an
// expected failure; anything else escaping is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/wordml/xml_names.h"

namespace {

namespace xml = docweave::wordml::xml;
using Document = docweave::Docweave::Document;
using docweave::wordml::Paragraph;

// The substring test on the markup text: "<prefix>:<local>" for a prefixed paragraph, "<<local>"
// when the main namespace is the default one.
bool markup_mentions(const Paragraph& p, std::initializer_list<std::string_view> locals) {
    const std::string markup = p.markup();
    const auto prefix = xml::prefix_of(p.node().name());
    for (auto local : locals) {
        const std::string needle =
            (prefix.empty() ? std::string("<") : std::string(prefix) + ":") + std::string(local);
        if (markup.find(needle) != std::string::npos)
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

// The slow reading: the paragraph's markup parsed on its own; runs at any depth give their page
// breaks (with `breaks`) and their w:t texts, or (without) every w:t text at any depth.
std::string read_markup(const Paragraph& p, bool breaks) {
    pugi::xml_document tree;
    xml::parse(tree, p.markup(), "paragraph markup");
    const auto root = tree.document_element();
    xml::check_prefixes(root, "paragraph markup");
    std::string out;
    if (!breaks) {
        for (auto t : xml::descendants(root, xml::kW, "t"))
            out += text_of(t);
        return out;
    }
    for (auto run : xml::descendants(root, xml::kW, "r"))
        for (auto child : run.children()) {
            if (xml::is(child, xml::kW, "br") &&
                xml::attribute_value(child, xml::kW, "type") == "page")
                out += Document::kPageMarker;
            else if (xml::is(child, xml::kW, "t"))
                out += text_of(child);
        }
    return out;
}

void check_paragraph(const Paragraph& p) {
    std::string expected;
    try {
        expected = markup_mentions(p, {"del", "ins", "br"}) ? read_markup(p, true) : p.text();
    } catch (const docweave::DocweaveError&) {
        expected = "\x01 failed";
    }
    std::string got;
    try {
        got = Document::get_accepted_text(p);
    } catch (const docweave::DocweaveError&) {
        got = "\x01 failed";
    }
    if (got != expected)
        std::abort();

    try {
        expected = markup_mentions(p, {"del", "ins"}) ? read_markup(p, false) : p.text();
    } catch (const docweave::DocweaveError&) {
        expected = "\x01 failed";
    }
    try {
        got = Document::_get_accepted_text(p);
    } catch (const docweave::DocweaveError&) {
        got = "\x01 failed";
    }
    if (got != expected)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markup(reinterpret_cast<const char*>(data), size);
    try {
        (void)Document::ttff(markup);
    } catch (const docweave::DocweaveError&) {
    }

    pugi::xml_document tree;
    try {
        xml::parse(tree, markup, "fuzz input");
    } catch (const docweave::DocweaveError&) {
        return 0;
    }
    // The readers change nothing, so they need no document around the paragraph.
    for (auto p : xml::descendants(tree.document_element(), xml::kW, "p"))
        check_paragraph(Paragraph(nullptr, p));
    return 0;
}
