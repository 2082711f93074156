// Helpers of the settings-executor and listing tests: fixtures copied into a fresh folder,
// Documents opened on them, and documents saved and read back from disk.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Docweave/docweave.h"
#include "common/testing/test_support.h"

namespace docweave::test {

// A file of Docweave/tests/data.
std::filesystem::path fixture(std::string_view name);

using kestrune::testing::ScratchFolder;

// A Document with `file` registered and opened (output folder: the file's folder).
std::unique_ptr<Docweave::Document> open_document(const std::filesystem::path& file);

// Saves the open document to `file` and opens that file again, as a user would.
wordml::WordDocument save_and_reopen(Docweave::Document& document,
                                     const std::filesystem::path& file);

// The body's own paragraphs / the first body table of a document.
std::vector<wordml::Paragraph> paragraphs(wordml::WordDocument& document);
wordml::Table first_table(wordml::WordDocument& document);

// The markup of a node as written, for before/after comparisons.
std::string markup(pugi::xml_node node);

// Whether a run carries a page break (w:br of type page).
bool has_page_break(const wordml::Run& run);

// A document whose body holds one paragraph per text (plain runs) and nothing else, written
// to `file` from the fill-body.docx package (its styles and header stay).
void write_paragraph_document(const std::filesystem::path& file,
                              const std::vector<std::string>& texts);

// A template such as people really have, written from literal markup: its main part is
// word/document2.xml (as Word for the web names it), and placeholders stand in and around what a
// fill must keep. Body paragraphs, in order (kRich...): a smart tag date "【日期】"; a custom
// XML sentence "整句【甲】。"; a content control "【名稱】"; "框外【甲】" with a text box (VML)
// holding "框內【乙】"; a table-of-contents line "第【甲】章", tab, PAGE field "1"; "見", a
// hyperlink "網站", "【甲】" and a bookmark; "註【甲】" with a footnote and an endnote
// reference. Then a table whose one cell holds "外【甲】", a nested table "內【乙】" and an empty
// paragraph. The header reads "頁首【甲】", the footer "頁尾【乙】", footnote 1 "腳註【乙】",
// endnote 1 "尾註【乙】" (each notes part with Word's two separators). Parts: word/document2.xml,
// word/header1.xml, word/footer1.xml, word/footnotes.xml, word/endnotes.xml, word/styles.xml.
enum RichParagraph {
    kRichDate = 0,
    kRichSentence = 1,
    kRichControl = 2,
    kRichTextBox = 3,
    kRichField = 4,
    kRichLink = 5,
    kRichNotes = 6,
};
void write_rich_document(const std::filesystem::path& file);
// The queue that fills it: 【日期】 "2024年5月1日", 【甲】 "甲值", 【乙】 "乙值", 【名稱】
// "王小明".
void queue_rich_values(Docweave::Document& document);

// Shapes met in real templates, written from literal markup. Body paragraphs, in order
// (kShapes...): "Before", a page break, "After"; the caption "Table ", a SEQ field showing "1",
// " Numbers from 1 to 4"; "見【甲】" and the hidden run "密【甲】文"; "【名稱】" in a block-level
// content control showing its placeholder and bound to the custom XML part customXml/item1.xml
// (its node reads "舊名"); "End". Between the last two, a table whose one row stands in a
// content control around rows, its cells "列【乙】" followed by "【丙】" in a block-level control
// showing its placeholder and, in a control around cells, "格【乙】".
enum ShapesParagraph {
    kShapesBreak = 0,
    kShapesCaption = 1,
    kShapesHidden = 2,
    kShapesControl = 3,
    kShapesEnd = 4,
};
void write_shapes_document(const std::filesystem::path& file);
// The queue that fills it: "page" "X" (found only inside the page-break marker), "1 Numbers"
// "Y", 【甲】 "甲值", 【名稱】 "王小明", 【乙】 "乙值", 【丙】 "丙值".
void queue_shapes_values(Docweave::Document& document);

}  // namespace docweave::test
