#include "Docweave/wordml/story.h"

#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

std::vector<Paragraph> Story::paragraphs() const {
    return child_handles<Paragraph>(part_, node_, "p");
}

std::vector<Table> Story::tables() const {
    return child_handles<Table>(part_, node_, "tbl");
}

Story::Blocks Story::blocks() const {
    Blocks out;
    for (auto node = node_.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        const auto name = xml::expanded_name(names(), node);
        if (!name.in(xml::kW)) {
            continue;
        }
        if (name.local == "p") {
            out.paragraphs.emplace_back(part_, node);
        } else if (name.local == "tbl") {
            out.tables.emplace_back(part_, node);
        }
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
            if (xml::is(names(), node, xml::kW, "txbxContent")) {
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
