// The layer's state behind a WordDocument: the package, the parsed main document part, the
// story parts (headers, footers, notes) once asked for, and the parts the layer may change
// besides (relationships, content types), loaded when first needed.
//
// Handles (Paragraph, Run, Table ...) keep a pointer to it and to the namespace context of the
// part their element is in (part_ref.h); both live on the heap, owned by its WordDocument, so
// moving the WordDocument leaves the handles valid. Every XML tree it parses (the parts, their
// relationships, the content types) has its own context (xml_names.h). Callers of the layer
// do not use this class directly. Thread rule: one thread at a time, like its WordDocument.
//
// The main part is the one the package relationships (_rels/.rels) name as the office
// document ("word/document2.xml" from Word for the web, "word/document.xml" from most others);
// a package whose relationships name none is read from "word/document.xml".
//
// Saving: an XML part is serialised and written back only when it was changed (every writer
// of the layer calls mark_changed() with the node it changes; so does raw access through
// WordDocument::main_part()); a part's relationships and the content types only when the layer
// added to them. Every other part goes back byte for byte, story parts that were read but not
// changed included. Serialising a large main part costs as much as parsing it, so an unchanged
// document is never serialised. Comments and processing instructions are kept in the trees.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Docweave/package/package.h"
#include "Docweave/wordml/part_ref.h"
#include "Docweave/wordml/picture.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

// Which story parts a walk takes beyond the body (see story.h for the stories themselves).
struct StoryScope;

class DocumentParts {
  public:
    // Opens the package and parses its main document part. Throws DocweaveError naming the
    // file when it is not a .docx (a password-protected file and a Strict Open XML document
    // each say so), the main part is missing or malformed, or it has no w:body.
    static std::unique_ptr<DocumentParts> open(const std::filesystem::path& file);
    // Parts of their own holding what these hold now: every part read so far (changes
    // included) copied as a tree, nothing read or parsed again; the package's bytes are shared
    // (immutable). Reads these only: several threads may copy parts that none of them changes.
    std::unique_ptr<DocumentParts> copy() const;

    const std::filesystem::path& source() const { return source_; }
    const std::string& main_part_name() const { return parts_.front()->name; }
    // Raw access to the main tree: its user may change declarations anywhere, so from then on
    // the main part's context walks the declarations as they stand (Namespaces::drop_shortcuts).
    pugi::xml_document& main();
    pugi::xml_node body() const { return body_; }
    // The main part, for handles on its elements.
    PartRef main_ref() { return {this, &parts_.front()->xml.names}; }
    // Records that the tree holding `node` was changed, so save() writes its part.
    void mark_changed(pugi::xml_node node) { part_of(node).changed = true; }
    void mark_main_changed() { parts_.front()->changed = true; }
    // The name of the part whose tree holds `node` ("word/document.xml", "word/header1.xml" ...).
    const std::string& part_name(pugi::xml_node node) { return part_of(node).name; }

    // The roots of the story parts `scope` takes, each with its part, read when first asked
    // for: every header (w:hdr), then every footer (w:ftr), as the main part's relationships
    // name them, then the footnotes (w:footnotes) and endnotes (w:endnotes) parts. Throws
    // DocweaveError naming the part when one is missing, is not UTF-8, is malformed or has the
    // wrong root.
    struct PartRoot {
        PartRef part;
        pugi::xml_node root;
    };
    std::vector<PartRoot> story_roots(const StoryScope& scope);
    // The names of the main part and of the story parts `scope` takes, in that order.
    std::vector<std::string> story_part_names(const StoryScope& scope);

    // The id of the style of type "table" whose w:name is `name`; nullopt when the document
    // has no such style (or no styles part).
    std::optional<std::string> table_style_id(std::string_view name);

    // Adds the picture as a media part beside the part holding `node` (or finds the one its
    // relationships already point at for the same bytes) and returns the id of that part's
    // relationship to it.
    std::string add_image(const PictureFile& picture, pugi::xml_node node);
    // A drawing object id (wp:docPr/@id) not used in any part read yet.
    unsigned next_drawing_id();

    // Writes the package to `file` atomically (see Package::save).
    void save(const std::filesystem::path& file);
    // The bytes save() would write (see Package::archive_bytes).
    std::string archive_bytes();

  private:
    // Hands every part the layer changed to the package, so it is written anew.
    void write_changes();

    // One parsed XML part and what the layer changed of it.
    struct XmlPart {
        XmlPart(std::string part_name, std::string text, std::string_view what)
            : name(std::move(part_name)), xml(std::move(text), what) {}
        XmlPart(const XmlPart& original);
        XmlPart& operator=(const XmlPart&) = delete;

        std::string name;
        xml::Tree xml;
        bool changed = false;
        std::unique_ptr<xml::Tree> relationships;
        bool relationships_changed = false;
        std::map<std::string, std::string> image_ids;  // picture bytes -> relationship id
    };

    DocumentParts() = default;
    // Parses the part `name` (which the package holds) and keeps it.
    XmlPart& read_part(const std::string& name);
    XmlPart& part_of(pugi::xml_node node);
    xml::Tree& relationships(XmlPart& part);
    xml::Tree& content_types();
    // Names of the parts the main part's relationships of type `type_tail` name, in order.
    std::vector<std::string> related_parts(std::string_view type_tail);
    void note_drawing_ids(const XmlPart& part);

    std::filesystem::path source_;
    std::optional<Package> package_;               // set by open()
    std::vector<std::unique_ptr<XmlPart>> parts_;  // the main part first
    pugi::xml_node body_;

    std::unique_ptr<xml::Tree> content_types_;
    bool content_types_changed_ = false;
    bool drawing_ids_known_ = false;
    unsigned last_drawing_id_ = 0;
};

}  // namespace docweave::wordml
