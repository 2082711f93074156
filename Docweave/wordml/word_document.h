// An open .docx: the entry point of the WordprocessingML layer.
//
// WordDocument::open reads the whole package into memory; nothing on disk is touched until
// save(). Parts the layer does not change are written back byte for byte, in their order.
// Move-only; handles taken from it (Body, Paragraph, Run, Table ...) stay valid across moves
// and die with it. Thread rule: one thread at a time per document; separate documents are
// independent.
#pragma once

#include <filesystem>
#include <memory>

#include <pugixml.hpp>

#include "Docweave/wordml/body.h"

namespace docweave::wordml {

class DocumentParts;

class WordDocument {
  public:
    // Throws DocweaveError naming the file when it cannot be read, is not a zip, has no main
    // document part, or that part is not well-formed WordprocessingML with a body.
    static WordDocument open(const std::filesystem::path& file);

    WordDocument(WordDocument&&) noexcept;
    WordDocument& operator=(WordDocument&&) noexcept;
    ~WordDocument();

    Body body();
    // The main document part's tree, for callers that need the raw markup. Taking it counts as a
    // change: save() then writes the main part anew.
    pugi::xml_document& main_part();
    // Every writer of the layer records its change, so save() writes only what changed. A caller
    // that edits markup through a handle's node() calls this before save().
    void mark_changed();
    // The file it was opened from.
    const std::filesystem::path& source() const;

    // Writes the document to `file` (a temporary file in the same folder, renamed over the
    // target; saving over the opened file works). Throws DocweaveError naming the file; on
    // failure the target is unchanged.
    void save(const std::filesystem::path& file);

  private:
    explicit WordDocument(std::unique_ptr<DocumentParts> parts);
    std::unique_ptr<DocumentParts> parts_;
};

}  // namespace docweave::wordml
