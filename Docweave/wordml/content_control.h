// Content controls (w:sdt) whose content comes to hold a value.
//
// A control that holds a value is no longer one showing its placeholder text: w:showingPlcHdr
// goes, or Word would show the value in the placeholder's grey and take it for the prompt. A
// control bound to custom XML (w:dataBinding) loses its binding: Word refreshes a bound control
// from its XML node each time it opens the document, which would put the old text back over the
// value. The binding is dropped rather than the node rewritten because the node is often not
// the template's own (the document's core properties, a document library's columns) and other
// controls may show it; the control keeps the value as its own content, and the custom XML
// parts are left as they are.
//
// Thread rule: like the document, one thread at a time. The caller records the change of the
// part (the rewrite of the paragraph or cell inside the control does).
#pragma once

#include <pugixml.hpp>

#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

// `sdt` (a w:sdt element) holds a value now.
void control_filled(const xml::Namespaces& names, pugi::xml_node sdt);
// Every w:sdt around `node`, up to the root of its tree, holds a value now.
void controls_around_filled(const xml::Namespaces& names, pugi::xml_node node);

}  // namespace docweave::wordml
