/*
 * Finds the paragraphs, rows or tables in which a marker's text stands, and describes them for the
 * listings. find_marked_blocks walks the stories in scope; row and table scope both search through
 * find_rows, and table scope then folds the rows found into their tables. The blocks hold nodes of
 * the open document, so a result must not be used after its nodes are removed. place_of copies a
 * block's position and texts out, and require_found turns an empty result into an error.
 */
#include "Docweave/marker_places.h"

#include <algorithm>

#include "Docweave/package/error.h"
#include "Docweave/wordml/block_edit.h"
#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/table.h"

namespace docweave {

namespace {

// Cells are searched one at a time, so a marker whose text is spread over two cells does not
// match.
bool row_holds(wordml::PartRef part, pugi::xml_node row, std::string_view marker) {
    for (const auto cell : wordml::own_cells(*part.names, row)) {
        if (wordml::Cell(part, cell).text().find(marker) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void find_rows(wordml::PartRef part, pugi::xml_node story, std::string_view marker,
               std::size_t group, std::vector<MarkedBlock>& out) {
    const auto& names = *part.names;
    // Keeps groups from overlapping: with groups of 2 and the marker in rows 1, 2 and 4, row 1
    // takes rows 1 and 2, row 2 is skipped, and row 4 takes rows 4 and 5.
    std::vector<pugi::xml_node> grouped;  // rows already in a group
    for (const auto row : wordml::blocks_below(names, story, "tr")) {
        if (std::find(grouped.begin(), grouped.end(), row) != grouped.end() ||
            !row_holds(part, row, marker)) {
            continue;
        }
        const auto table_rows =
            wordml::unwrapped_children(names, wordml::table_of_row(names, row), "tr");
        const auto at = static_cast<std::size_t>(
            std::find(table_rows.begin(), table_rows.end(), row) - table_rows.begin());
        // at counts from zero, the message and row_number from one. In a table of 5 rows a group
        // of 2 fits at index 3, while index 4 is refused as row 5.
        if (at + group > table_rows.size()) {
            throw DocweaveError("repeat_row \"" + std::string(marker) + "\": a group of " +
                                std::to_string(group) + " rows starting at row " +
                                std::to_string(at + 1) + " runs past the end of its table (" +
                                std::to_string(table_rows.size()) + " rows); nothing was changed");
        }
        MarkedBlock block{part, row, {}, at + 1};
        block.rows.assign(table_rows.begin() + static_cast<std::ptrdiff_t>(at),
                          table_rows.begin() + static_cast<std::ptrdiff_t>(at + group));
        grouped.insert(grouped.end(), block.rows.begin(), block.rows.end());
        out.push_back(std::move(block));
    }
}

}  // namespace

std::vector<MarkedBlock> find_marked_blocks(wordml::WordDocument& document,
                                            const wordml::StoryScope& story_scope,
                                            std::string_view marker, BlockScope scope,
                                            std::size_t group) {
    std::vector<MarkedBlock> out;
    // An empty string is found in any text, so without this exit an empty marker would match every
    // block. Callers that use require_found get its error instead.
    if (marker.empty()) {
        return out;
    }
    document.for_each_story(story_scope, [&](wordml::Story& story) {
        const auto part = story.part();
        const auto& names = story.names();
        if (scope == BlockScope::paragraph) {
            for (const auto paragraph : wordml::blocks_below(names, story.node(), "p")) {
                if (wordml::Paragraph(part, paragraph).text().find(marker) != std::string::npos) {
                    out.push_back({part, paragraph, {}, 0});
                }
            }
            return;
        }
        // out gathers blocks across stories; the table step below replaces just those added from
        // this index on, leaving earlier stories' blocks alone.
        const std::size_t before = out.size();
        // The group size applies to row scope; a table search looks at single rows.
        find_rows(part, story.node(), marker, scope == BlockScope::row ? group : 1, out);
        if (scope == BlockScope::table) {
            // The innermost table holding the marker, once.
            std::vector<MarkedBlock> tables;
            for (auto it = out.begin() + static_cast<std::ptrdiff_t>(before); it != out.end();
                 ++it) {
                const auto table = wordml::table_of_row(names, it->node);
                const auto same = [&](const MarkedBlock& found) { return found.node == table; };
                // Marked rows 2 and 4 of one table give a single block, with row_number 2.
                if (std::none_of(tables.begin(), tables.end(), same)) {
                    tables.push_back({part, table, it->rows, it->row_number});
                }
            }
            out.resize(before);
            out.insert(out.end(), tables.begin(), tables.end());
        }
    });
    return out;
}

// scope must be the one the block was found with, since a paragraph block has no rows to read. The
// rule field is left for show_markers to fill.
MarkerPlace place_of(const MarkedBlock& block, BlockScope scope) {
    MarkerPlace place;
    place.part = block.part.parts ? block.part.parts->part_name(block.node) : std::string();
    place.block = scope;
    if (scope == BlockScope::paragraph) {
        place.texts.push_back(wordml::Paragraph(block.part, block.node).text());
        return place;
    }
    place.row = block.row_number;
    place.rows = block.rows.size();
    for (const auto row : block.rows) {
        for (const auto cell : wordml::own_cells(*block.part.names, row)) {
            place.texts.push_back(wordml::Cell(block.part, cell).text());
        }
    }
    return place;
}

// The message promises an unchanged document, so call this ahead of any edit: apply_conditions
// checks its keep_if and repeat_row markers in full before it keeps or removes the first block.
void require_found(const std::vector<MarkedBlock>& blocks, std::string_view what,
                   std::string_view marker) {
    if (blocks.empty()) {
        throw DocweaveError(std::string(what) + " \"" + std::string(marker) +
                            "\": the marker stands nowhere in the document (in the stories the "
                            "fill takes); nothing was changed");
    }
}

}  // namespace docweave
