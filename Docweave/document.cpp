/*
 * Holds the state the rest of the class works from: a registry of template paths, the open
 * document, and the queues of replacements. Opening looks a name up in the registry and puts the
 * loaded document in doc, which open_document then hands to operations or refuses when it is
 * empty. Queuing turns the caller's options into one complete setting per placeholder and needs no
 * open document.
 */
#include <iostream>
#include <ostream>

#include <leafpress/leafpress.h>

#include "Docweave/document.h"
#include "Docweave/local_path.h"
#include "Docweave/package/error.h"

namespace docweave {

// The converter starts no office until output asks it for a PDF, so every Document has one.
Docweave::Document::Document() : Document(std::cout) {}
Docweave::Document::Document(std::ostream& messages)
    : leafpress(std::make_shared<leafpress::Leafpress>()), messages_(&messages) {}
Docweave::Document::~Document() = default;

void Docweave::Document::set_word_version_path(const TextForm& name, std::string path) {
    version_path[name.text()] = std::move(path);
}

void Docweave::Document::run_version(const TextForm& version, std::string save_path) {
    // The parameter hides the field of the same name, hence this->.
    this->save_path = std::move(save_path);
    open_version(version);
}

void Docweave::Document::open_version(const TextForm& version) {
    // find, unlike operator[], adds no empty path for an unknown name.
    const auto registered = version_path.find(version.text());
    if (registered == version_path.end()) {
        *messages_ << "word的檔案格式名稱並沒有定義" << std::endl;
        // Returns normally, so a caller learns of the unknown name only from the message, and a
        // document opened earlier stays the one being filled.
        return;
    }
    this->version = version.text();
    doc = wordml::WordDocument::open(local_path(registered->second));
}

// Starts from a default setting; the guarded options overwrite a default only when given, the
// others are copied as they are.
ReplaceSetting make_replace_setting(const TextForm& new_text, const SetOptions& options) {
    ReplaceSetting setting;
    setting.replacement = new_text.text();
    if (options.new_font_name) {
        setting.latin_font = *options.new_font_name;
    }
    if (options.new_font_name_Chinese) {
        setting.east_asian_font = *options.new_font_name_Chinese;
    }
    if (options.new_font_size) {
        setting.font_size = *options.new_font_size;
    }
    if (options.new_alignment) {
        setting.alignment = *options.new_alignment;
    }
    setting.left_indent = options.left_indent;
    setting.line_spacing = options.line_spacing;
    setting.font_color = options.font_color;
    if (options.remark_new_font_size) {
        setting.remark.font_size = *options.remark_new_font_size;
    }
    setting.image_path = options.image_path;
    setting.image_height = options.image_height;
    setting.image_width = options.image_width;
    if (options.image_fixed_ratio) {
        setting.image_fixed_ratio = *options.image_fixed_ratio;
    }
    return setting;
}

void Docweave::Document::set(const TextForm& old_text, const TextForm& new_text,
                             const SetOptions& options) {
    // The record is built afresh, never merged: set A to "1" with size 12, then A to "2" without
    // options, and the size is the default again.
    replace_value.put(old_text.text(), make_replace_setting(new_text, options));
}

// Registered templates, the open document and the output folder stay.
void Docweave::Document::delete_() {
    replace_value.clear();
    repeat_value.clear();
    keep_value.clear();
}

wordml::WordDocument& Docweave::Document::open_document(std::string_view operation) {
    if (!doc) {
        throw DocweaveError(std::string(operation) +
                            ": no template is open; register one with set_word_version_path and "
                            "open it with run_version first");
    }
    // Refers into doc, so it should not be kept across open_version, which replaces the document.
    return *doc;
}

}  // namespace docweave
