// An open .docx: the entry point of the WordprocessingML layer.
//
// WordDocument::open reads the whole package into memory; nothing on disk is touched until
// save(). Parts the layer does not change are written back byte for byte, in their order. The
// main document part is the one the package relationships name (document_parts.h).
// Move-only; handles taken from it (Body, Paragraph, Run, Table ...) stay valid across moves
// and die with it. Thread rule: one thread at a time per document; separate documents are
// independent.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Docweave/wordml/body.h"
#include "Docweave/wordml/story.h"

namespace docweave::wordml {

class DocumentParts;

class WordDocument {
  public:
    // Throws DocweaveError naming the file when it cannot be read, is not a zip (a file
    // encrypted with a password and an older binary Office file each say so), has no main
    // document part, or that part is not well-formed WordprocessingML with a body (a Strict
    // Open XML document says so).
    static WordDocument open(const std::filesystem::path& file);

    // A document of its own with this one's content as it stands, changes included: the parts
    // read so far are copied as parsed trees (nothing is inflated or parsed again), the package's
    // bytes shared. What many fills of one template start from: open it once, read the stories
    // they will visit (stories()), then copy it per fill. Reads this document only: several
    // threads may copy one document that none of them changes. Handles taken from this document
    // refer to it, never to the copy.
    WordDocument copy() const;

    WordDocument(WordDocument&&) noexcept;
    WordDocument& operator=(WordDocument&&) noexcept;
    ~WordDocument();

    Body body();
    // The stories `scope` takes, in this order: the body; every header, then every footer, as
    // the main part's relationships name them; every footnote, then every endnote (not the
    // separators Word keeps among them). Text boxes are not among them: find them in each story
    // (Story::text_boxes). Story parts are read when first asked for; throws DocweaveError naming
    // the part when one is malformed. A relationship to a part the package does not hold is
    // passed over.
    std::vector<Story> stories(const StoryScope& scope);
    // Calls `visit` on each story of `scope` in the order of stories(), each followed (when the
    // scope takes text boxes) by the text boxes in it, looked for once `visit` has returned, so
    // `visit` may rewrite the story's paragraphs; a text box is followed by those in it.
    void for_each_story(const StoryScope& scope, const std::function<void(Story&)>& visit);
    // The name of the main document part ("word/document.xml", "word/document2.xml" ...), and
    // of it followed by the story parts `scope` takes: the parts a walk over it may change.
    const std::string& main_part_name() const;
    std::vector<std::string> story_part_names(const StoryScope& scope);
    // The main document part's tree, for callers that need the raw markup. Taking it counts as a
    // change: save() then writes the main part anew. Its user may change namespace declarations
    // anywhere in it: from then on the layer reads the main part's declarations as they stand
    // (a little more slowly).
    pugi::xml_document& main_part();
    // Every writer of the layer records its change, so save() writes only what changed. A caller
    // that edits markup through a handle's node() calls this before save(): without an
    // argument for the main part, with a node for the part holding it.
    void mark_changed();
    void mark_changed(pugi::xml_node node);
    // The file it was opened from.
    const std::filesystem::path& source() const;

    // Writes the document to `file` (a temporary file in the same folder, renamed over the
    // target; saving over the opened file works). Throws DocweaveError naming the file; on
    // failure the target is unchanged.
    void save(const std::filesystem::path& file);
    // The bytes save() would write, for a caller that writes them into a file of its own (one it
    // commits together with others). Throws DocweaveError when the package cannot be framed.
    std::string archive_bytes();

  private:
    explicit WordDocument(std::unique_ptr<DocumentParts> parts);
    std::unique_ptr<DocumentParts> parts_;
};

}  // namespace docweave::wordml
