// Stories: the stretches of block content Word lays out each on its own (the body, a header, a
// footer, a footnote, an endnote, a text box), and which of them a walk takes.
//
// A Story is a light handle like Paragraph: copy freely; valid while the document lives and
// its element is in it.
#pragma once

#include <vector>

#include <pugixml.hpp>

#include "Docweave/wordml/paragraph.h"
#include "Docweave/wordml/part_ref.h"
#include "Docweave/wordml/table.h"

namespace docweave::wordml {

// The stories a walk over a document takes besides the body. Default: none.
struct StoryScope {
    bool headers = false;
    bool footers = false;
    bool footnotes = false;
    bool endnotes = false;
    bool text_boxes = false;  // in every story taken, the body's included

    static constexpr StoryScope everywhere() { return {true, true, true, true, true}; }
    bool operator==(const StoryScope&) const = default;
};

class Story {
  public:
    // REQUIRES: `node` holds block content (w:body, w:hdr, w:ftr, w:footnote, w:endnote,
    // w:txbxContent) of the tree whose context `part` holds (and of the
    // document it names, for the writers).
    Story(PartRef part, pugi::xml_node node) : part_(part), node_(node) {}

    pugi::xml_node node() const { return node_; }
    PartRef part() const { return part_; }
    // The namespace context of the element's tree, for reading and changing node()'s markup.
    xml::Namespaces& names() const { return *part_.names; }

    // The story's own paragraphs and tables (its children, and those inside the block-level
    // content controls and custom XML elements around them, part_ref.h; not those inside
    // tables or text boxes), in order.
    std::vector<Paragraph> paragraphs() const;
    std::vector<Table> tables() const;
    // Both, from one walk over the story's children.
    struct Blocks {
        std::vector<Paragraph> paragraphs;
        std::vector<Table> tables;
    };
    Blocks blocks() const;
    // The text boxes (w:txbxContent, of drawings and of VML shapes alike) inside the story's
    // content at any depth, not those inside another text box, in document order.
    std::vector<Story> text_boxes() const;

  protected:
    PartRef part_;
    pugi::xml_node node_;
};

}  // namespace docweave::wordml
