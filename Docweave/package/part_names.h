// Part names inside an OPC package (a .docx): the folder a part sits in, the relationships part
// that belongs to it, and where a relationship's target leads.
//
// Part names are written without a leading "/" ("word/document.xml"), as the package stores its
// entries. Pure functions over texts; nothing is read.
#pragma once

#include <string>
#include <string_view>

namespace docweave {

// The folder of `part` with its final "/" ("word/" for "word/document.xml"); "" at the root.
std::string folder_of(std::string_view part);

// The relationships part of `part`: "word/_rels/document.xml.rels" for "word/document.xml".
std::string relationships_part_name(std::string_view part);

// The part an internal relationship's `target` names, read from `source_folder` (folder_of the
// part holding the relationship): "media/a.png" from "word/" is "word/media/a.png", "/x.xml" is
// "x.xml", "." and ".." segments are resolved. "" when the target climbs out of the package.
std::string resolve_target(std::string_view source_folder, std::string_view target);

}  // namespace docweave
