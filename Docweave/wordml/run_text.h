// Text into a run's markup, for the writers of the layer that have checked the text already.
// Internal to the layer.
#pragma once

#include <string_view>

#include <pugixml.hpp>

#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

// Appends `text` to the w:r element `run` as Run::add_text converts it ("\t" a w:tab; "\n",
// "\r", "\r\n" and "\v" a w:br; the rest w:t elements, xml:space="preserve" where blanks would
// be lost). REQUIRES: `text` passed check_xml_text with line breaks allowed (xml_text.h), and
// the caller has recorded the change of the run's part.
void append_run_text(xml::Namespaces& names, pugi::xml_node run, std::string_view text);

}  // namespace docweave::wordml
