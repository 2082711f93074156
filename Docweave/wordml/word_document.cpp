/*
 * Gives callers one document object over DocumentParts, to which it passes opening, copying,
 * saving and change marks. What it adds is the walk over stories: stories() turns the part roots
 * into Story handles, with the body first, and for_each_story() visits these and, on request, the
 * text boxes nested in them. The handles point into trees that the parts object owns.
 */
#include "Docweave/wordml/word_document.h"

#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

WordDocument WordDocument::open(const std::filesystem::path& file) {
    return WordDocument(DocumentParts::open(file));
}

WordDocument::WordDocument(std::unique_ptr<DocumentParts> parts) : parts_(std::move(parts)) {}
WordDocument WordDocument::copy() const {
    return WordDocument(parts_->copy());
}
// Defaulted here and not in the header, where DocumentParts is only declared: destroying it
// through the unique_ptr needs the complete type.
WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;
WordDocument::~WordDocument() = default;

Body WordDocument::body() {
    return Body(parts_->main_ref(), parts_->body());
}
std::vector<Story> WordDocument::stories(const StoryScope& scope) {
    std::vector<Story> out = {body()};
    for (const auto& [part, root] : parts_->story_roots(scope)) {
        const auto& names = *part.names;
        // A notes part holds many stories under one root, so each note becomes its own Story. A
        // header or footer root is itself the block content and is taken whole.
        if (xml::is(names, root, xml::kW, "footnotes") ||
            xml::is(names, root, xml::kW, "endnotes")) {
            const auto note = xml::is(names, root, xml::kW, "footnotes") ? "footnote" : "endnote";
            for (auto element : xml::children(names, root, xml::kW, note)) {
                // Separators and continuation notices carry a type; the notes a reader wrote
                // carry none (or "normal").
                const auto type = xml::attribute_value(names, element, xml::kW, "type");
                if (type.empty() || type == "normal") {
                    out.emplace_back(part, element);
                }
            }
        } else {
            out.emplace_back(part, root);
        }
    }
    return out;
}

// Depth first: for a body holding box A, which holds box B, and one header, the order is body, A,
// B, header. The story list, and each story's list of boxes, is complete before its first element
// is visited, so `visit` must not remove elements that are still to come.
void WordDocument::for_each_story(const StoryScope& scope,
                                  const std::function<void(Story&)>& visit) {
    auto visit_with_text_boxes = [&](auto&& self, Story& story) -> void {
        visit(story);
        if (!scope.text_boxes) {
            return;
        }
        for (auto box : story.text_boxes()) {
            self(self, box);
        }
    };
    for (auto story : stories(scope)) {
        visit_with_text_boxes(visit_with_text_boxes, story);
    }
}

const std::string& WordDocument::main_part_name() const {
    return parts_->main_part_name();
}

std::vector<std::string> WordDocument::story_part_names(const StoryScope& scope) {
    return parts_->story_part_names(scope);
}

pugi::xml_document& WordDocument::main_part() {
    // Marked up front because edits made through the returned reference cannot be noticed later.
    parts_->mark_main_changed();
    return parts_->main();
}
void WordDocument::mark_changed() {
    parts_->mark_main_changed();
}
void WordDocument::mark_changed(pugi::xml_node node) {
    parts_->mark_changed(node);
}
const std::filesystem::path& WordDocument::source() const {
    return parts_->source();
}
void WordDocument::save(const std::filesystem::path& file) {
    parts_->save(file);
}

std::string WordDocument::archive_bytes() {
    return parts_->archive_bytes();
}

}  // namespace docweave::wordml
