// Conditions: the blocks holding a marker kept (the marker's text removed) or removed. Blocks
// are worked from the last to the first, so a block nested in another is done before the one
// around it, and removing one never frees a block still to be done.
#include "Docweave/document.h"
#include "Docweave/marker_places.h"
#include "Docweave/package/error.h"
#include "Docweave/wordml/block_edit.h"

namespace docweave {

std::string_view block_scope_name(BlockScope scope) {
    switch (scope) {
        case BlockScope::paragraph:
            return "paragraph";
        case BlockScope::row:
            return "row";
        case BlockScope::table:
            return "table";
    }
    return "paragraph";
}

void Docweave::Document::keep_if(const TextForm& marker, bool value, BlockScope scope) {
    keep_value.put(marker.text(), KeepIf{value, scope});
}

namespace {

void keep_block(const MarkedBlock& block, BlockScope scope, std::string_view marker) {
    if (scope == BlockScope::paragraph) {
        wordml::erase_text(block.part, block.node, marker);
        return;
    }
    for (const auto row : block.rows) {
        for (const auto cell : wordml::own_cells(*block.part.names, row)) {
            for (const auto& paragraph : wordml::Cell(block.part, cell).paragraphs()) {
                wordml::erase_text(block.part, paragraph.node(), marker);
            }
        }
    }
}

void remove_block(const MarkedBlock& block, BlockScope scope) {
    switch (scope) {
        case BlockScope::paragraph:
            wordml::remove_paragraph(block.part, block.node);
            return;
        case BlockScope::row:
            wordml::remove_rows(block.part, block.rows);
            return;
        case BlockScope::table:
            wordml::remove_table(block.part, block.node);
            return;
    }
}

}  // namespace

void Docweave::Document::apply_conditions(wordml::WordDocument& document) {
    for (const auto& [marker, condition] : keep_value) {
        require_found(find_marked_blocks(document, fill_scope, marker, condition.scope), "keep_if",
                      marker);
    }
    for (const auto& [marker, repeat] : repeat_value) {
        require_found(
            find_marked_blocks(document, fill_scope, marker, BlockScope::row, repeat.rows),
            "repeat_row", marker);
    }
    // Found again for each marker: an earlier condition may have removed blocks of a later one.
    for (const auto& [marker, condition] : keep_value) {
        const auto blocks = find_marked_blocks(document, fill_scope, marker, condition.scope);
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
            if (condition.value) {
                keep_block(*block, condition.scope, marker);
            } else {
                remove_block(*block, condition.scope);
            }
        }
    }
}

}  // namespace docweave
