/*
 * Strips the placeholder and binding marks from one control's properties, or from those of each
 * control enclosing a node.
 */
#include "Docweave/wordml/content_control.h"

namespace docweave::wordml {

void control_filled(const xml::Namespaces& names, pugi::xml_node sdt) {
    auto properties = xml::child(names, sdt, xml::kW, "sdtPr");
    for (const char* local : {"showingPlcHdr", "dataBinding"}) {
        // Matches are copied out first, since removing one would break a live walk.
        for (auto element : xml::children(names, properties, xml::kW, local).to_vector()) {
            properties.remove_child(element);
        }
    }
}

void controls_around_filled(const xml::Namespaces& names, pugi::xml_node node) {
    for (auto up = node.parent(); up; up = up.parent()) {
        if (xml::is(names, up, xml::kW, "sdt")) {
            control_filled(names, up);
        }
    }
}

}  // namespace docweave::wordml
