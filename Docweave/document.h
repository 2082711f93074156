// Docweave::Document: fills one Word template at a time.
//
// Use in this order: construct; register templates with set_word_version_path; open one with
// run_version (which also sets the output folder); queue replacements with set (delete_ empties
// the queue); apply them with execute_set; write the files with output. The listings
// (show_execute_set, show_all_text) and the abstract table (_add_table) are optional steps.
//
// Every field is public: callers and the listings read them. A Document owns its open document,
// its queue and its converter; nothing is shared between Documents. Thread rule: one caller at
// a time, on the caller's thread.
//
// Failures are DocweaveError exceptions (or the converter's own error), raised to the caller
// without roll-back of changes already made; a few ordinary conditions are one line on standard
// output instead, each named below. Operations that need an open document fail with a
// DocweaveError naming the operation before changing anything when run_version has not opened
// one yet.
//
// Where each operation lives:
//   document.cpp       constructor, set_word_version_path, run_version, set, delete_
//   accepted_text.cpp  get_accepted_text, _get_accepted_text, ttff
//   execute_set.cpp    execute_set and its steps _format_body_run, _add_page_break,
//                      _split_remark, _format_cell_run, _format_cell_paragraph,
//                      _insert_picture, _fit_picture
//   listings.cpp       show_execute_set, show_all_text
//   abstract_table.cpp _add_table
//   output.cpp         output
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Docweave/module.h"
#include "Docweave/ordered_map.h"
#include "Docweave/replace_setting.h"
#include "Docweave/text_form.h"
#include "Docweave/wordml/word_document.h"

namespace leafpress {
class Leafpress;
}

namespace docweave {

// One entry of check_dict: the texts of the paragraphs where a placeholder still stands.
struct CheckRecord {
    std::vector<std::string> text;  // "text"
    bool operator==(const CheckRecord&) const = default;
};

// Arguments of _add_table, by name or by position in this order:
// doc._add_table({.abstract = "...", .PAPN = 12345}) or doc._add_table({"...", 12345, "..."}).
struct AbstractTable {
    TextForm abstract = "";
    TextForm PAPN = "";
    TextForm title = "";
    long rows = 4;
    long cols = 3;
    std::optional<std::string> image_path = std::nullopt;  // absent: no picture
};

class Docweave::Document {
  public:
    // The page-break marker of the accepted text, and the run reader's own marker.
    static constexpr std::string_view kPageMarker = "$$$page$$$";
    static constexpr std::string_view kRunPageMarker = "$$$AAAA$$$";

    // Empty registry and queue, a new converter; no document open.
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // ---- fields ----
    std::map<std::string, std::string> version_path;    // template name -> path text
    InsertionOrderedMap<ReplaceSetting> replace_value;  // the queue, placeholder -> settings
    // The PDF converter, made with the Document; it starts its office on the first PDF (output).
    std::shared_ptr<leafpress::Leafpress> leafpress;
    std::optional<std::string> save_path;                        // output folder prefix, as given
    std::optional<std::string> version;                          // name of the template last opened
    std::optional<wordml::WordDocument> doc;                     // the document being filled
    std::optional<std::string> name;                             // base name of the last output
    std::optional<InsertionOrderedMap<CheckRecord>> check_dict;  // last show_execute_set

    // ---- template registry and queue (document.cpp) ----

    // Stores `path` unchanged under the text form of `name`, replacing an earlier path. The
    // file is neither opened nor checked here.
    void set_word_version_path(const TextForm& name, std::string path);

    // Stores `save_path` first (always), then, when `version`'s text form is registered, stores
    // `version` and opens the registered file (a "C:/..." path mapped through
    // kestrune::map_drive_path), replacing the document opened before. An unregistered name
    // prints "word的檔案格式名稱並沒有定義" on standard output and leaves version and doc
    // alone. A file that cannot be opened throws DocweaveError; save_path and version then hold
    // the new values and doc the previous document.
    void run_version(const TextForm& version, std::string save_path = "C:/Kestrune/");

    // Queues a new record under the text form of `old_text`: replacement = text form of
    // `new_text`, every option given taken as is, every other entry its default (a second set
    // for the same placeholder replaces the whole record and keeps its place in the queue).
    void set(const TextForm& old_text, const TextForm& new_text, const SetOptions& options = {});

    // Empties the queue. (Known to scripts as "delete", a C++ keyword.)
    void delete_();

    // ---- settings executor (execute_set.cpp) ----

    // Applies the queue to the body paragraphs, then to the cells of the body's tables, of the
    // open document; leaves the queue as it is. Picture failures print
    // "execute_set設定照片錯誤 --> " + the failure text and the walk goes on; any other failure
    // propagates at once, leaving what was already rewritten.
    //
    // Body pass: a paragraph's starting text is its accepted text (get_accepted_text); each
    // queued placeholder found in it is applied, in queue order, to the text as rebuilt so far:
    // the paragraph is cleared (its w:pPr stays) and gets one run per piece of the new text cut
    // at "$$$page$$$", each piece but the last ending with a page break, each run and the
    // paragraph formatted by _format_body_run. Table pass: the same on the cells of the body's own
    // tables (the cell's text, its paragraphs joined by "\n"), rebuilt with Cell::set_text, then
    // _split_remark and _format_cell_run on its runs, _insert_picture when image_path is given,
    // and _format_cell_paragraph. The later placeholder's formatting is the one that stays.
    // Tables nested in cells, headers and footers are not visited.
    //
    // What a user filling a template expects, where the walk leaves a choice:
    // - Every occurrence of a placeholder in the paragraph or cell is replaced, left to right,
    //   the text between and behind them kept; an inserted value is never searched again, so a
    //   value holding its own placeholder cannot loop.
    // - A placeholder is applied to the text as this call rebuilt it, line feeds and remark
    //   markers of earlier values included, so they survive a later placeholder in the same
    //   paragraph or cell.
    // - No text is lost: a placeholder that the starting text holds but an earlier
    //   placeholder's value has covered (a shorter one inside a longer one) leaves the paragraph
    //   as it is, and the empty placeholder marks no spot and changes nothing.
    // - A merged cell (listed once per grid column and row it covers) is filled on its first
    //   visit only.
    void execute_set();

    // Steps of execute_set, each reading one setting record and changing one run or paragraph:
    // fonts, size and colour of a new body run, and alignment, indent and spacing of its
    // paragraph, in that order of writes.
    void _format_body_run(wordml::Paragraph& paragraph, wordml::Run& run, const ReplaceSetting& S);
    // A page break (w:br of type page) at the end of the run.
    void _add_page_break(wordml::Run& run);
    // Splits a cell run at "__remark__": the run keeps the text in front of the first marker,
    // and a new run appended to the paragraph holds the rest (the remark; further markers
    // dropped, their text kept) in the remark size, the fonts and the colour of S.
    void _split_remark(wordml::Paragraph& paragraph, wordml::Run& run, const ReplaceSetting& S);
    // Fonts, size and colour of a rebuilt cell's run.
    void _format_cell_run(wordml::Run& run, const ReplaceSetting& S);
    // Alignment, indent and spacing of a rebuilt cell's paragraph.
    void _format_cell_paragraph(wordml::Paragraph& paragraph, const ReplaceSetting& S);
    // Appends a run with S.image_path's picture (a "C:/..." path mapped like the templates'),
    // fitted into image_width x image_height inches when the ratio is fixed (both are then
    // required). A picture whose ratio is not fixed takes the requested width and height where
    // both are given; with one of them, the other follows the picture's proportions; with
    // neither, it is shown at 96 pixels per inch. Catches every failure and prints
    // "execute_set設定照片錯誤 --> " + its text; a run appended before the failure stays.
    void _insert_picture(wordml::Paragraph& paragraph, const ReplaceSetting& S);
    // Fits w x h (pixels) into w_max x h_max (inches), enlarging then shrinking, keeping the
    // ratio; returns (width, height) in inches.
    std::pair<double, double> _fit_picture(double w, double h, double w_max, double h_max);

    // ---- abstract table (abstract_table.cpp) ----

    // Appends the fixed patent-abstract table (headers "專利編號", "專利名稱", "關聯性"; the
    // number and title; the merged abstract cell "摘要：\n" + abstract; the merged picture cell
    // fitted into 16.4 x 13 cm) and then a page break to the end of the body. Prints
    // "無法設定格線" when the template has no "Table Grid" style and "插入圖片錯誤" when the
    // picture cannot be placed; throws when fewer than 4 rows are asked.
    void _add_table(const AbstractTable& table = {});

    // ---- accepted-text readers (accepted_text.cpp); they use no field ----

    // The paragraph's text with tracked changes accepted and each page break as "$$$page$$$".
    // When the paragraph's markup mentions no deletion, insertion or break ("w:del", "w:ins",
    // "w:br" as plain substrings, with the paragraph's own prefix for the main namespace), its
    // plain text (Paragraph::text) is returned; otherwise, for every run at any depth, its page
    // breaks become the marker and its non-empty w:t texts are kept, all else dropped.
    static std::string get_accepted_text(const wordml::Paragraph& p);
    // Like get_accepted_text without page breaks: plain text unless the markup mentions a
    // deletion or insertion, else every non-empty w:t text at any depth.
    static std::string _get_accepted_text(const wordml::Paragraph& p);
    // Reads the markup text of one element (normally a paragraph): for each of its own runs,
    // "$$$AAAA$$$" when the run's first w:br is a page break, then the run's first w:t text.
    // Throws DocweaveError when `xml` is not well-formed (namespace prefixes included).
    static std::string ttff(std::string_view xml);

    // ---- listings (listings.cpp) ----

    // Writes each body paragraph's accepted text back into it (one plain run; tracked changes
    // accepted, page breaks become "$$$page$$$" text), then records in check_dict, per queued
    // placeholder, the paragraphs where it still stands unreplaced: every paragraph holding it
    // when its replacement does not contain it; otherwise the paragraph's last occurrence that
    // is neither inside its own replacement nor inside a longer queued placeholder's decides.
    // With `specify_range`, a placeholder is listed from the first paragraph holding its
    // replacement on, and nothing from the first paragraph holding "【符號說明】" on. The empty
    // placeholder is never listed (it marks no spot). check_dict is replaced first, also when
    // no template is open and the call throws.
    void show_execute_set(bool specify_range = false);
    // Writes each body paragraph's accepted text back into it and returns those texts in order.
    std::vector<std::string> show_all_text();

    // ---- output (output.cpp) ----

    // Stores `name`, saves doc to save_path + name + ".docx", converts it to save_path + name
    // + ".pdf" when `pdf`, removes the Word file when not `docx`, then prints
    // "[完成！] " + the PDF path.
    void output(const std::string& name, bool pdf = false, bool docx = true);

  private:
    // The open document; throws DocweaveError naming `operation` when none is open.
    wordml::WordDocument& open_document(std::string_view operation);
};

}  // namespace docweave
