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

bool is_page_break(const xml::Namespaces& names, pugi::xml_node node) {
    return xml::is(names, node, xml::kW, "br") &&
           xml::attribute_value(names, node, xml::kW, "type") == "page";
}

}  // namespace

AcceptedText accepted_text_of(const wordml::Paragraph& p) {
    auto readings = wordml::read_texts(p.names(), p.node(), Docweave::Document::kPageMarker);
    if (readings.tracked_change || readings.has_break) {
        return {std::move(readings.accepted), wordml::TextReading::accepted};
    }
    return {std::move(readings.plain), wordml::TextReading::plain};
}

AcceptedContent accepted_content_of(const wordml::Paragraph& p) {
    wordml::ReadingFlags flags;
    auto plain = wordml::InlineContent::of_paragraph(p.names(), p.node(),
                                                     wordml::TextReading::plain, "", &flags);
    if (!flags.tracked_change && !flags.has_break) {
        return {std::move(plain), wordml::TextReading::plain};
    }
    return {wordml::InlineContent::of_paragraph(p.names(), p.node(), wordml::TextReading::accepted,
                                                Docweave::Document::kPageMarker),
            wordml::TextReading::accepted};
}

std::string Docweave::Document::get_accepted_text(const wordml::Paragraph& p) {
    return accepted_text_of(p).text;
}

std::string Docweave::Document::_get_accepted_text(const wordml::Paragraph& p) {
    auto readings = wordml::read_texts(p.names(), p.node(), "");
    return readings.tracked_change ? std::move(readings.accepted) : std::move(readings.plain);
}

std::string Docweave::Document::ttff(std::string_view markup) {
    // Parsed on its own, in place, with the context of its tree: a paragraph's markup carries
    // every declaration on its root. Its prefixes must all be declared in it.
    constexpr std::string_view kWhat = "ttff markup";
    const xml::Tree parsed(std::string(markup), kWhat);
    const auto& names = parsed.names;
    const auto root = parsed.document.document_element();
    xml::check_prefixes(names, root, kWhat);
    std::string out;
    for (auto run : xml::children(names, root, xml::kW, "r")) {
        if (is_page_break(names, xml::child(names, run, xml::kW, "br"))) {
            out += kRunPageMarker;
        }
        out += text_of(xml::child(names, run, xml::kW, "t"));
    }
    return out;
}

}  // namespace docweave
