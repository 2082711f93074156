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

// Reads the whole queue; queue its entries with Document::set in order once it has parsed, so a
// bad queue changes nothing. Throws DocweaveError when the text is not JSON, is not an array, or an
// entry is not an object, lacks "old" or "new", or holds a value of the wrong type; the message
// names the entry's index (from 0) and the key.
std::vector<QueuedReplacement> parse_queue_json(std::string_view json);

// Queues every entry on `document` with Document::set, in order: what `docweave fill --queue`
// and each record of `docweave merge` do with a parsed queue.
void queue_entries(Docweave::Document& document, const std::vector<QueuedReplacement>& queue);

// check_dict as JSON: {"placeholder": {"text": ["paragraph", ...]}, ...} in the map's order;
// {} when no listing has run. Invalid UTF-8 in a text is replaced by U+FFFD.
std::string check_dict_json(const Docweave::Document& document);

}  // namespace docweave
