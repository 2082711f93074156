#include "Docweave/wordml/word_document.h"

#include "Docweave/wordml/document_parts.h"

namespace docweave::wordml {

WordDocument WordDocument::open(const std::filesystem::path& file) {
    return WordDocument(DocumentParts::open(file));
}

WordDocument::WordDocument(std::unique_ptr<DocumentParts> parts) : parts_(std::move(parts)) {}
WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;
WordDocument::~WordDocument() = default;

Body WordDocument::body() {
    return Body(parts_.get(), parts_->body());
}
pugi::xml_document& WordDocument::main_part() {
    parts_->mark_changed();
    return parts_->main();
}
void WordDocument::mark_changed() {
    parts_->mark_changed();
}
const std::filesystem::path& WordDocument::source() const {
    return parts_->source();
}
void WordDocument::save(const std::filesystem::path& file) {
    parts_->save(file);
}

}  // namespace docweave::wordml
