#include "Docweave/tests/fill_fixture.h"

#include <gtest/gtest.h>

#include "Docweave/wordml/xml_names.h"

namespace docweave::test {

namespace xml = wordml::xml;

std::filesystem::path fixture(std::string_view name) {
    return std::filesystem::path(KESTRUNE_TEST_DATA) / name;
}

std::unique_ptr<Docweave::Document> open_document(const std::filesystem::path& file) {
    auto document = std::make_unique<Docweave::Document>();
    document->set_word_version_path("template", file.string());
    document->run_version("template", file.parent_path().string() + "/");
    return document;
}

wordml::WordDocument save_and_reopen(Docweave::Document& document,
                                     const std::filesystem::path& file) {
    document.doc->save(file);
    return wordml::WordDocument::open(file);
}

std::vector<wordml::Paragraph> paragraphs(wordml::WordDocument& document) {
    return document.body().paragraphs();
}

wordml::Table first_table(wordml::WordDocument& document) {
    return document.body().tables().at(0);
}

std::string markup(pugi::xml_node node) {
    return xml::to_string(node);
}

namespace {
bool has_break(const wordml::Run& run, std::string_view type) {
    for (auto br : xml::children(run.node(), xml::kW, "br"))
        if (xml::attribute_value(br, xml::kW, "type") == type)
            return true;
    return false;
}
}  // namespace

bool has_page_break(const wordml::Run& run) {
    return has_break(run, "page");
}
bool has_line_break(const wordml::Run& run) {
    return has_break(run, "");
}

void write_paragraph_document(const std::filesystem::path& file,
                              const std::vector<std::string>& texts) {
    auto document = wordml::WordDocument::open(fixture("fill-body.docx"));
    auto body = document.body().node();
    for (auto node = body.first_child(); node;) {
        const auto next = node.next_sibling();
        if (!xml::is(node, xml::kW, "sectPr"))
            body.remove_child(node);
        node = next;
    }
    for (const auto& text : texts)
        document.body().add_paragraph().add_run(text);
    document.save(file);
}

}  // namespace docweave::test
