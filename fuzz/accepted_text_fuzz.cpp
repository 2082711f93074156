// Fuzzes the accepted-text readers on arbitrary markup: Document::ttff on the whole text, and
// get_accepted_text, _get_accepted_text and Paragraph::text on every WordprocessingML paragraph
// the text holds (when it parses the way a document part is parsed).
//
// The readers look names up through the shortcuts of the tree's namespace context wherever the
// root decides a prefix (wordml/xml_names.h), and decide between the plain and the accepted
// reading in the same pass that reads both. This target checks both shortcuts: each reading of
// a paragraph in its tree (parsed in place, its context knowing the text) must equal the
// reading of its markup (Paragraph::markup) parsed on its own, where every declaration sits on
// the root, with a context that walks the declarations; and the text the settings executor
// rewrites a paragraph from (Paragraph::content in the reading get_accepted_text took) must be
// that accepted text.
//
// Only DocweaveError from ttff and from parsing (markup that is not well-formed, prefixes that
// no declaration binds) is an expected failure; anything else escaping is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "Docweave/accepted_reading.h"
#include "Docweave/document.h"
#include "Docweave/package/error.h"
#include "Docweave/wordml/xml_names.h"

namespace {

namespace xml = docweave::wordml::xml;
using Document = docweave::Docweave::Document;
using docweave::wordml::Paragraph;

// The three readings of a paragraph.
struct Readings {
    std::string accepted, without_breaks, plain;
    bool operator==(const Readings&) const = default;
};

Readings readings_of(const Paragraph& p) {
    return {Document::get_accepted_text(p), Document::_get_accepted_text(p), p.text()};
}

void check_paragraph(const Paragraph& p) {
    const Readings in_tree = readings_of(p);
    // A prefix no declaration binds reads as no namespace in both trees alike.
    pugi::xml_document tree;
    try {
        xml::parse(tree, p.markup(), "paragraph markup");
    } catch (const docweave::DocweaveError&) {
        tree.reset();  // markup written from a tree pugixml let through (repeated attributes)
    }
    if (tree.document_element()) {
        xml::Namespaces walked(tree);
        if (readings_of(Paragraph({nullptr, &walked}, tree.document_element())) != in_tree) {
            std::abort();
        }
    }

    const auto accepted = docweave::accepted_text_of(p);
    if (accepted.text != in_tree.accepted ||
        p.content(accepted.reading, Document::kPageMarker).text != accepted.text) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markup(reinterpret_cast<const char*>(data), size);
    try {
        (void)Document::ttff(markup);
    } catch (const docweave::DocweaveError&) {
    }

    std::optional<xml::Tree> tree;
    try {
        tree.emplace(std::string(markup), "fuzz input");
    } catch (const docweave::DocweaveError&) {
        return 0;
    }
    // The readers change nothing, so they need no document around the paragraph.
    for (auto p : xml::descendants(tree->names, tree->document.document_element(), xml::kW, "p")) {
        check_paragraph(Paragraph({nullptr, &tree->names}, p));
    }
    return 0;
}
