// The settings queue in JSON, for scripts and other languages, and check_dict back as JSON.
//
// Queue layout: an array, in queue order, of objects
//   {"old": "【買受人】", "new": "王小明", "new_font_size": 12, "font_color": [255, 0, 0], ...}
// "old" (the placeholder) and "new" (its value) are required, each a text or a number (a number
// is taken in its text form, as Document::set takes it). The options, each optional, carry the
// names of Document::set's options (replace_setting.h maps each to its record field):
//   new_font_name, new_font_name_Chinese, image_path   text
//   new_font_size, remark_new_font_size                number of points
//   new_alignment                                      "left", "center", "right" or "justify"
//   left_indent, line_spacing                          number of points
//   font_color                                         [red, green, blue], three integers
//   image_width, image_height                          number of inches
//   image_fixed_ratio                                  true or false
// An option given as null counts as not given; keys of any other name are ignored. Values are
// checked for their type only: a colour component of 300 is queued and rejected when
// execute_set applies it, as with Document::set.
//
// Two more kinds of entry, told apart by their first key (Document::repeat_row, keep_if):
//   {"repeat_row": "【品名】", "rows": 1, "records": [{"【品名】": "烏龍茶", "【數量】": 3}, ...]}
//       the row (or the "rows" rows from it, 1 when not given) holding the marker, once per
//       record; a record's value is a text or a number, or an object {"new": ..., options} with
//       the options above
//   {"keep_if": "【折扣說明】", "value": true, "scope": "paragraph"}
//       "value" required (true or false); "scope" "paragraph" (when not given), "row" or "table"
// An entry holding the keys of two kinds is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Docweave/document.h"

namespace docweave {

// One entry of the queue, ready for Document::set.
struct QueuedReplacement {
    std::string old_text;
    std::string new_text;
    SetOptions options;
};

// The entries of a queue of every kind, each kind in the queue's order.
struct QueuedRowRepeat {
    std::string marker;
    std::size_t rows = 1;
    std::vector<RowRecord> records;
};
struct QueuedCondition {
    std::string marker;
    bool value = true;
    BlockScope scope = BlockScope::paragraph;
};
struct QueueEntries {
    std::vector<QueuedReplacement> replacements;
    std::vector<QueuedRowRepeat> repeats;
    std::vector<QueuedCondition> conditions;

    // Queues them all with Document::set, repeat_row and keep_if. Throws what those throw, having
    // queued the entries before the failing one.
    void queue_into(Docweave::Document& document) const;
};

// Reads the whole queue, every kind of entry; hand it to the Document once it has parsed, so a
// bad queue changes nothing. Throws DocweaveError as parse_queue_json does, naming the entry,
// the record and the key: "records" not an array, a record not an object, "rows" not a whole
// number from 1 to 1000, "value" missing, an unknown "scope".
QueueEntries parse_queue(std::string_view json);

// Reads the whole queue; queue its entries with Document::set in order once it has parsed, so a
// bad queue changes nothing. Throws DocweaveError when the text is not JSON, is not an array, or an
// entry is not an object, lacks "old" or "new", or holds a value of the wrong type; the message
// names the entry's index (from 0) and the key. A queue holding repeated rows or conditions is
// refused (its caller would drop them): read it with parse_queue.
std::vector<QueuedReplacement> parse_queue_json(std::string_view json);

// check_dict as JSON: {"placeholder": {"text": ["paragraph", ...]}, ...} in the map's order;
// {} when no listing has run. Invalid UTF-8 in a text is replaced by U+FFFD.
std::string check_dict_json(const Docweave::Document& document);
// The same with the places of the markers (Document::show_markers) added under each marker's
// key, beside its "text" when the marker is also listed there:
//   {"【品名】": {"markers": [{"rule": "repeat_row", "part": "word/document.xml",
//                 "block": "row", "row": 2, "rows": 1, "texts": ["【品名】", "【數量】"]}]}}
// ("row" and "rows" only for rows and tables; "texts" the group's cells, the paragraph's text,
// or the cells of the row holding the marker in a table).
std::string check_dict_json(const Docweave::Document& document,
                            const InsertionOrderedMap<std::vector<MarkerPlace>>& markers);

}  // namespace docweave
