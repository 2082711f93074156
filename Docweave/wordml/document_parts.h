// The layer's state behind a WordDocument: the package, the parsed main document part and the
// parts the layer may change (relationships, content types), loaded when first needed.
//
// Handles (Paragraph, Run, Table ...) keep a pointer to it; it lives on the heap, owned by its
// WordDocument, so moving the WordDocument leaves the handles valid. Callers of the layer do
// not use this class directly.
//
// Saving: the main part is serialised and written back only when it was changed (every writer
// of the layer calls mark_changed(); so does raw access through WordDocument::main_part()); the
// relationships and content types only when the layer added to them. Every other part goes
// back byte for byte. Serialising a large main part costs as much as parsing it, so an
// unchanged document is never serialised.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "Docweave/package/package.h"
#include "Docweave/wordml/picture.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

class DocumentParts {
  public:
    // Opens the package and parses its main document part (found through the package
    // relationships, "word/document.xml" when they name none). Throws DocweaveError naming the
    // file when it is not a .docx, the main part is missing or malformed, or it has no w:body.
    static std::unique_ptr<DocumentParts> open(const std::filesystem::path& file);

    const std::filesystem::path& source() const { return source_; }
    const std::string& main_part_name() const { return main_name_; }
    // Raw access to the main tree: its user may change declarations anywhere, so the lookups
    // of the layer stop using the table of the root's declarations.
    pugi::xml_document& main() {
        main_namespaces_.withdraw();
        return main_;
    }
    pugi::xml_node body() const { return body_; }
    // Records that the main part's tree was changed, so save() writes it.
    void mark_changed() { main_changed_ = true; }

    // The id of the style of type "table" whose w:name is `name`; nullopt when the document
    // has no such style (or no styles part).
    std::optional<std::string> table_style_id(std::string_view name);

    // Adds the picture as a media part of the main document (or finds the one holding the
    // same bytes) and returns the id of the main part's relationship to it.
    std::string add_image(const PictureFile& picture);
    // A drawing object id (wp:docPr/@id) not used in the main part yet.
    unsigned next_drawing_id();

    // Writes the package to `file` atomically (see Package::save).
    void save(const std::filesystem::path& file);

  private:
    DocumentParts() = default;
    pugi::xml_document& relationships();
    pugi::xml_document& content_types();
    std::string relationships_part_name() const;

    std::filesystem::path source_;
    std::optional<Package> package_;  // set by open()
    std::string main_name_;
    std::string main_text_;  // buffer the main tree was parsed in place from
    pugi::xml_document main_;
    xml::RootNamespaces main_namespaces_{main_};  // declared after main_: goes first
    bool main_changed_ = false;
    pugi::xml_node body_;

    std::unique_ptr<pugi::xml_document> relationships_;
    std::unique_ptr<pugi::xml_document> content_types_;
    bool relationships_changed_ = false;
    bool content_types_changed_ = false;
    std::map<std::string, std::string> image_ids_;  // picture bytes -> relationship id
    unsigned last_drawing_id_ = 0;                  // 0 until the main part was scanned
};

}  // namespace docweave::wordml
