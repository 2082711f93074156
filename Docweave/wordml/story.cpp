#include "Docweave/wordml/story.h"

#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

std::vector<Paragraph> Story::paragraphs() const {
    std::vector<Paragraph> out;
    for (auto node : xml::children(node_, xml::kW, "p")) {
        out.emplace_back(parts_, node);
    }
    return out;
}

std::vector<Table> Story::tables() const {
    std::vector<Table> out;
    for (auto node : xml::children(node_, xml::kW, "tbl")) {
        out.emplace_back(parts_, node);
    }
    return out;
}

std::vector<Story> Story::text_boxes() const {
    std::vector<Story> out;
    auto visit = [&](auto&& self, pugi::xml_node parent) -> void {
        for (auto node = parent.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) {
                continue;
            }
            if (xml::is(node, xml::kW, "txbxContent")) {
                out.emplace_back(parts_, node);
            } else {
                self(self, node);
            }
        }
    };
    visit(visit, node_);
    return out;
}

}  // namespace docweave::wordml
