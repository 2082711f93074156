// Finding the blocks that the markers of repeated rows and conditions name, for execute_set and
// the listings alike. Internal to the engine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Docweave/block_rules.h"
#include "Docweave/wordml/story.h"
#include "Docweave/wordml/word_document.h"

namespace docweave {

// A block holding a marker; for rows, the group of rows it starts.
struct MarkedBlock {
    wordml::PartRef part;
    pugi::xml_node node;               // the w:p, w:tbl, or the group's first w:tr
    std::vector<pugi::xml_node> rows;  // rows: the group, in order; table: the row holding it
    std::size_t row_number = 0;        // rows: the first row's number in its table, from 1
};

// The blocks of `scope` (paragraph, row or table) holding `marker` in the stories of
// `story_scope`, in document order (a block nested in another after it; the text boxes of a
// story after the story). A paragraph holds it when its text does, a row when one of its own
// cells does, a table when one of its own rows does. With `group` above 1, a row holding the
// marker starts a group of that many rows, and the rows of a group start none; throws
// DocweaveError naming the marker when a group runs past its table.
std::vector<MarkedBlock> find_marked_blocks(wordml::WordDocument& document,
                                            const wordml::StoryScope& story_scope,
                                            std::string_view marker, BlockScope scope,
                                            std::size_t group = 1);

// What the listings show of a found block.
MarkerPlace place_of(const MarkedBlock& block, BlockScope scope);

// Throws DocweaveError naming the marker ("repeat_row" or "keep_if" as `what`) when `blocks` is
// empty; nothing has been changed then.
void require_found(const std::vector<MarkedBlock>& blocks, std::string_view what,
                   std::string_view marker);

}  // namespace docweave
