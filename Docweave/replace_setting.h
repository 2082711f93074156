// ReplaceSetting: the settings queued for one placeholder, and SetOptions, the named options
// of Document::set that fill it.
//
// One name per setting, in every place it appears. This table is the one place that maps them;
// a new setting gets a row here and a member in each of the three places.
//
//   record field      record key       Document::set option   queue JSON key (queue_json.h)
//   (the placeholder)  -               old_text (argument)    "old"            text or number
//   replacement        "替換值"         new_text (argument)    "new"            text or number
//   latin_font         "英文字型"       new_font_name          "new_font_name"          text
//   east_asian_font    "中文字型"       new_font_name_Chinese  "new_font_name_Chinese"  text
//   font_size          "字體大小"       new_font_size          "new_font_size"          points
//   alignment          "對其位置"       new_alignment          "new_alignment"  "left", ...
//   left_indent        "left_indent"    left_indent            "left_indent"            points
//   line_spacing       "line_spacing"   line_spacing           "line_spacing"           points
//   font_color         "font_color"     font_color             "font_color"     [r, g, b]
//   remark.font_size   "__remark__" →   remark_new_font_size   "remark_new_font_size"   points
//                      "字體大小"
//   image_path         "image_path"     image_path             "image_path"             text
//   image_height       "image_height"   image_height           "image_height"           inches
//   image_width        "image_width"    image_width            "image_width"            inches
//   image_fixed_ratio  "固定圖片比例"   image_fixed_ratio      "image_fixed_ratio"      bool
//
// The record key is the name the record is known by in listings (kKeys lists them in order);
// the set options and the JSON keys are the same names (the designated initialisers of
// SetOptions, the keys parse_queue_json reads); Document::set copies each option given into its
// field.
//
// The record has exactly these entries, in this order.
// An optional field that holds nothing is "absent": no setting, distinct from an empty text or
// zero, and the executor then leaves the document's own formatting alone.
//
// Nothing here checks values: a colour component of 300 is stored as given and rejected only
// when the executor applies it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Docweave/wordml/formatting.h"
#include "Docweave/wordml/length.h"

namespace docweave {

// Colour as the caller gave it: red, green, blue, each meant to be 0..255.
using ColorComponents = std::array<long long, 3>;

struct RemarkSetting {
    wordml::Length font_size = wordml::Length::pt(8);  // "字體大小"
    bool operator==(const RemarkSetting&) const = default;
};

struct ReplaceSetting {
    std::string replacement;                                                    // "替換值"
    std::string latin_font = "Calibri";                                         // "英文字型"
    std::string east_asian_font = "標楷體";                                     // "中文字型"
    wordml::Length font_size = wordml::Length::pt(8);                           // "字體大小"
    wordml::ParagraphAlignment alignment = wordml::ParagraphAlignment::center;  // "對其位置"
    std::optional<double> left_indent;          // "left_indent", points
    std::optional<double> line_spacing;         // "line_spacing", points
    std::optional<ColorComponents> font_color;  // "font_color"
    RemarkSetting remark;                       // "__remark__"
    std::optional<std::string> image_path;      // "image_path", as given
    std::optional<double> image_height;         // "image_height", inches
    std::optional<double> image_width;          // "image_width", inches
    bool image_fixed_ratio = true;              // "固定圖片比例"

    static constexpr std::array<std::string_view, 13> kKeys = {
        "替換值",       "英文字型",     "中文字型",    "字體大小",   "對其位置",
        "left_indent",  "line_spacing", "font_color",  "__remark__", "image_path",
        "image_height", "image_width",  "固定圖片比例"};
    static constexpr std::string_view kRemarkFontSizeKey = "字體大小";

    bool operator==(const ReplaceSetting&) const = default;
};

// Options of Document::set, by name; each left empty takes the record's default. Use with
// designated initialisers: doc.set("【名稱】", "王小明", {.new_font_size = Length::pt(12)}).
// (Every member has an initialiser so that such calls build warning-free under -Wextra.)
struct SetOptions {
    std::optional<std::string> new_font_name{};
    std::optional<std::string> new_font_name_Chinese{};
    std::optional<wordml::Length> new_font_size{};
    std::optional<wordml::ParagraphAlignment> new_alignment{};
    std::optional<double> left_indent{};
    std::optional<double> line_spacing{};
    std::optional<ColorComponents> font_color{};
    std::optional<wordml::Length> remark_new_font_size{};
    std::optional<std::string> image_path{};
    std::optional<double> image_height{};
    std::optional<double> image_width{};
    std::optional<bool> image_fixed_ratio{};
};

class TextForm;
// The record Document::set queues for `new_text` with `options`: every option given taken as
// is, every other entry its default.
ReplaceSetting make_replace_setting(const TextForm& new_text, const SetOptions& options);

}  // namespace docweave
