// What a handle (Paragraph, Run, Table, Story ...) holds besides its element: the document's
// parts, through which writers record their changes and add parts, and the namespace context of
// the tree the element is in (xml_names.h), which every lookup takes. Internal to the layer;
// both live as long as the document.
#pragma once

#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

class DocumentParts;

struct PartRef {
    // Null for a tree outside any document (markup parsed on its own): handles on it read only.
    DocumentParts* parts = nullptr;
    xml::Namespaces* names = nullptr;
};

// The element children of `parent` named {w}local, each as a Handle in `part`, in order.
template <class Handle>
std::vector<Handle> child_handles(PartRef part, pugi::xml_node parent, std::string_view local) {
    std::vector<Handle> out;
    for (auto node : xml::children(*part.names, parent, xml::kW, local)) {
        out.emplace_back(part, node);
    }
    return out;
}

// The content of a block-level wrapper that a reader sees through: a content control around
// paragraphs, tables, rows or cells (w:sdt: its w:sdtContent) or a custom XML element around
// them (w:customXml: itself). An empty node when `node` is no such wrapper.
pugi::xml_node wrapped_content(const xml::Namespaces& names, pugi::xml_node node);

// The element children of `parent` named {w}local, and those inside the wrappers among its
// children (at any depth of wrapping), in document order.
std::vector<pugi::xml_node> unwrapped_children(const xml::Namespaces& names, pugi::xml_node parent,
                                               std::string_view local);

// The same as Handles in `part`.
template <class Handle>
std::vector<Handle> unwrapped_handles(PartRef part, pugi::xml_node parent, std::string_view local) {
    std::vector<Handle> out;
    for (auto node : unwrapped_children(*part.names, parent, local)) {
        out.emplace_back(part, node);
    }
    return out;
}

}  // namespace docweave::wordml
