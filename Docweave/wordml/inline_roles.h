// Internal to the inline content (inline_reading.cpp, inline_writing.cpp): what a child of a
// paragraph, or of a container in it, is to a reader. Reading decides with it what to descend
// into, keep or drop; writing with it which children of a container are its own properties.
#pragma once

#include <pugixml.hpp>

#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml::inline_roles {

// What a child of a paragraph, or of a container in it, is to a reader.
enum class Role {
    run,
    container,        // w:hyperlink, w:smartTag, w:customXml, w:fldSimple, w:dir, w:bdo
    content_control,  // w:sdt: its w:sdtContent is read
    accepted,         // w:ins, w:moveTo: read, the wrapper dropped
    removed,          // w:del, w:moveFrom: not read
    move_range,       // w:moveFromRangeStart ...: dropped with the moves
    properties,       // w:pPr and the containers' own property elements
    blank,            // white space between elements
    mark,             // anything else: kept where it stands
};

// The role of `node`, a child of a paragraph or of a container in it; `names` is its tree's
// context (xml_names.h).
Role role_of(const xml::Namespaces& names, pugi::xml_node node);

// True for a content control (w:sdt).
bool is_content_control(const xml::Namespaces& names, pugi::xml_node node);

}  // namespace docweave::wordml::inline_roles
