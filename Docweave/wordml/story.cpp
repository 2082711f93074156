/*
 * Finds the paragraphs, tables and text boxes of a story by walking its markup, and hands them out
 * as handles in document order. Two walks are used: the block walk goes down only through content
 * controls and custom XML, so it stops at tables, while the text box search goes through every
 * element until it meets a box. Nothing is cached, so each call sees the tree as it then is.
 */
#include "Docweave/wordml/story.h"

#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

pugi::xml_node wrapped_content(const xml::Namespaces& names, pugi::xml_node node) {
    if (node.type() != pugi::node_element) {
        return {};
    }
    const auto name = xml::expanded_name(names, node);
    if (!name.in(xml::kW)) {
        return {};
    }
    if (name.local == "sdt") {
        // The w:sdt itself also holds its properties, so only its content element is handed back.
        return xml::child(names, node, xml::kW, "sdtContent");
    }
    return name.local == "customXml" ? node : pugi::xml_node();
}

namespace {

// Calls visit(node, expanded name) on each element child of `parent` in the main namespace,
// looking through wrappers.
template <class Visit>
void visit_unwrapped(const xml::Namespaces& names, pugi::xml_node parent, Visit& visit) {
    for (auto node = parent.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        const auto name = xml::expanded_name(names, node);
        if (!name.in(xml::kW)) {
            continue;
        }
        if (name.local == "sdt" || name.local == "customXml") {
            // Wrappers may nest, hence the recursion. A wrapper without content gives an empty
            // node, whose child loop ends at once.
            visit_unwrapped(names, wrapped_content(names, node), visit);
        } else {
            // A table is reported but not entered, so paragraphs in its cells are not among the
            // results.
            visit(node, name.local);
        }
    }
}

}  // namespace

std::vector<pugi::xml_node> unwrapped_children(const xml::Namespaces& names, pugi::xml_node parent,
                                               std::string_view local) {
    std::vector<pugi::xml_node> out;
    auto visit = [&](pugi::xml_node node, std::string_view name) {
        if (name == local) {
            out.push_back(node);
        }
    };
    visit_unwrapped(names, parent, visit);
    return out;
}

std::vector<Paragraph> Story::paragraphs() const {
    return unwrapped_handles<Paragraph>(part_, node_, "p");
}

std::vector<Table> Story::tables() const {
    return unwrapped_handles<Table>(part_, node_, "tbl");
}

// Fills both lists in one walk. Each list keeps document order, but how paragraphs and tables
// alternate is not recorded.
Story::Blocks Story::blocks() const {
    Blocks out;
    auto visit = [&](pugi::xml_node node, std::string_view local) {
        if (local == "p") {
            out.paragraphs.emplace_back(part_, node);
        } else if (local == "tbl") {
            out.tables.emplace_back(part_, node);
        }
    };
    visit_unwrapped(names(), node_, visit);
    return out;
}

std::vector<Story> Story::text_boxes() const {
    std::vector<Story> out;
    // A lambda cannot name itself, so it is passed to itself as self in order to recurse.
    auto visit = [&](auto&& self, pugi::xml_node parent) -> void {
        for (auto node = parent.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) {
                continue;
            }
            if (xml::is(names(), node, xml::kW, "txbxContent")) {
                // The search does not enter a box it has found; a box nested in it turns up when
                // text_boxes() is called on the Story added here.
                out.emplace_back(part_, node);
            } else {
                self(self, node);
            }
        }
    };
    visit(visit, node_);
    return out;
}

}  // namespace docweave::wordml
