// Rows per record and blocks on a condition: what Document::repeat_row and Document::keep_if
// queue, and what the listings report of the markers they name.
//
//   doc.repeat_row("【品名】", {{{"【品名】", "烏龍茶"}, {"【數量】", "3"}},
//                              {{"【品名】", "綠茶"}, {"【數量】", "1", {.new_font_size =
//                              Length::pt(12)}}}});
//   doc.keep_if("【折扣說明】", false, docweave::BlockScope::row);
//   doc.execute_set();
//
// A marker is a placeholder text like any other; the row, paragraph or table holding it is the
// block the rule works on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Docweave/ordered_map.h"
#include "Docweave/replace_setting.h"
#include "Docweave/text_form.h"

namespace docweave {

// One value of a record: a placeholder of the repeated rows, its value and the same options as
// Document::set.
struct RecordValue {
    TextForm placeholder;
    TextForm value;
    SetOptions options{};
};
using RowRecord = std::vector<RecordValue>;

// What repeat_row queued under a marker: how many rows make one record's group, and each
// record's settings per placeholder, in the record's order.
struct RowRepeat {
    std::size_t rows = 1;
    std::vector<InsertionOrderedMap<ReplaceSetting>> records;
    bool operator==(const RowRepeat&) const = default;
};

// The block a condition keeps or removes: the innermost one holding its marker.
enum class BlockScope { paragraph, row, table };
// "paragraph", "row", "table".
std::string_view block_scope_name(BlockScope scope);

struct KeepIf {
    bool value = true;  // false removes the block; true removes only the marker's text
    BlockScope scope = BlockScope::paragraph;
    bool operator==(const KeepIf&) const = default;
};

// Where a marker stands, as the listings report it.
struct MarkerPlace {
    std::string rule;      // "repeat_row" or "keep_if"
    std::string part;      // the part holding it, "word/document.xml", "word/header1.xml" ...
    BlockScope block;      // a repeat marker's block is always a row
    std::size_t row = 0;   // rows: the first row's number in its table, from 1
    std::size_t rows = 0;  // rows: how many rows the group takes
    // rows: the texts of the group's own cells, row after row; paragraph: its text; table: the
    // texts of the row holding the marker
    std::vector<std::string> texts;
    bool operator==(const MarkerPlace&) const = default;
};

}  // namespace docweave
