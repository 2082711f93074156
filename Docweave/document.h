// Docweave::Document: fills one Word template at a time.
//
// Use in this order: construct; register templates with set_word_version_path; open one with
// run_version (which also sets the output folder); queue replacements with set (delete_ empties
// the queue); apply them with execute_set; write the files with output. A caller that names and
// writes its files itself opens with open_version and takes word_file_bytes and convert_to_pdf
// instead of output. The listings
// (show_execute_set, show_all_text) and the abstract table (_add_table) are optional steps.
//
// Every field is public: callers and the listings read them. A Document owns its open document,
// its queue and its converter; nothing is shared between Documents but the message sink, which
// the caller owns. Thread rule: one caller at a time, on the caller's thread.
//
// Messages: a few ordinary conditions, each named below, and the end of an output are one line
// each on the Document's message sink (standard output unless the constructor was given another
// stream), never on std::cout directly. A line is written whole, ended with std::endl.
//
// Failures are DocweaveError exceptions (or the converter's own error, see output), raised to
// the caller without roll-back of changes already made; the ordinary conditions above are
// messages instead. Operations that need an open document fail with a
// DocweaveError naming the operation before changing anything when run_version has not opened
// one yet.
//
// Where each operation lives:
//   document.cpp       constructor, set_word_version_path, run_version, open_version, set,
//                      delete_
//   accepted_text.cpp  get_accepted_text, _get_accepted_text, ttff
//   execute_set.cpp    execute_set
//   repeat_rows.cpp    repeat_row and the rows it copies
//   keep_if.cpp        keep_if and the blocks it removes
//   format_steps.cpp   the steps of execute_set: _format_body_run, _add_page_break,
//                      _split_remark, _format_cell_run, _format_cell_paragraph,
//                      _insert_picture, _fit_picture
//   listings.cpp       show_execute_set, show_all_text
//   abstract_table.cpp _add_table
//   output.cpp         output, word_file_bytes, convert_to_pdf
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Docweave/block_rules.h"
#include "Docweave/module.h"
#include "Docweave/ordered_map.h"
#include "Docweave/replace_setting.h"
#include "Docweave/text_form.h"
#include "Docweave/wordml/story.h"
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
    // The page-break marker of the accepted text, the run reader's own marker, and the marker
    // of a remark in a cell's value.
    static constexpr std::string_view kPageMarker = "$$$page$$$";
    static constexpr std::string_view kRunPageMarker = "$$$AAAA$$$";
    static constexpr std::string_view kRemarkMarker = "__remark__";

    // Empty registry and queue, a new converter; no document open. Messages go to std::cout.
    Document();
    // The same, with the messages written to `messages`, which must outlive the Document (a
    // program with a log routes them there; a tool whose standard output carries its result
    // sends them to standard error).
    explicit Document(std::ostream& messages);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // ---- fields ----
    std::map<std::string, std::string> version_path;    // template name -> path text
    InsertionOrderedMap<ReplaceSetting> replace_value;  // the queue, placeholder -> settings
    InsertionOrderedMap<RowRepeat> repeat_value;        // rows per record, marker -> records
    InsertionOrderedMap<KeepIf> keep_value;             // conditions, marker -> keep or remove
    // The PDF converter, made with the Document; it starts its office on the first PDF (output).
    std::shared_ptr<leafpress::Leafpress> leafpress;
    std::optional<std::string> save_path;                        // output folder prefix, as given
    std::optional<std::string> version;                          // name of the template last opened
    std::optional<wordml::WordDocument> doc;                     // the document being filled
    std::optional<std::string> name;                             // base name of the last output
    std::optional<InsertionOrderedMap<CheckRecord>> check_dict;  // last show_execute_set
    // What execute_set and the listings visit besides the body: nothing by default;
    // wordml::StoryScope::everywhere() takes headers, footers, footnotes, endnotes and text
    // boxes too, with the same rules and settings. Parts outside the scope are never read, and
    // parts not changed go back byte for byte.
    wordml::StoryScope fill_scope;
    // Whether output cleans the copy it hands to the converter of whatever could make the office
    // read a file, call an address or run code (office_copy.h; what it removed goes to the
    // message sink). The saved .docx is never changed. Only a caller that trusts every document
    // it converts (its own templates, never an upload) may set it to false.
    bool clean_pdf_copy = true;

    // ---- template registry and queue (document.cpp; the settings by name: replace_setting.h) ----

    // Stores `path` unchanged under the text form of `name`, replacing an earlier path. The
    // file is neither opened nor checked here.
    void set_word_version_path(const TextForm& name, std::string path);

    // Stores `save_path` first (always), then, when `version`'s text form is registered, stores
    // `version` and opens the registered file (a "C:/..." path mapped through
    // kestrune::map_drive_path), replacing the document opened before. An unregistered name
    // writes the message "word的檔案格式名稱並沒有定義" and leaves version and doc
    // alone. A file that cannot be opened throws DocweaveError; save_path and version then hold
    // the new values and doc the previous document.
    void run_version(const TextForm& version, std::string save_path = "C:/Kestrune/");

    // Opens the template registered under `version` as run_version does, without storing an
    // output folder: for a caller that names and saves its files itself (word_file_bytes,
    // convert_to_pdf). The same message and errors as run_version; save_path is left as it is.
    void open_version(const TextForm& version);

    // Queues a new record under the text form of `old_text`: replacement = text form of
    // `new_text`, every option given taken as is, every other entry its default (a second set
    // for the same placeholder replaces the whole record and keeps its place in the queue).
    void set(const TextForm& old_text, const TextForm& new_text, const SetOptions& options = {});

    // Empties the queue, the repeated rows and the conditions included. (Known to scripts as
    // "delete", a C++ keyword.)
    void delete_();

    // ---- rows per record and conditions (repeat_rows.cpp, keep_if.cpp; block_rules.h) ----

    // Queues under `marker` one group of `rows` table rows to be repeated once per record (a
    // second call for the same marker replaces it). execute_set then finds, in every story of
    // fill_scope (tables nested in cells included), each row whose own cells hold the marker:
    // that row and the rows - 1 after it are copied once per record, in order, each copy's
    // cells filled with its record's values under the rules and settings of set (split runs,
    // kept objects, formatting) and the queue's other placeholders the record does not name
    // (the copies are not visited again), and the template rows removed: zero records remove
    // them. Row and cell properties, merged cells and a header row repeated on each page stay;
    // a vertical merge started in the rows and going on below them goes on from the last copy
    // (with zero records, the row below starts it).
    // Throws DocweaveError when `rows` is 0 or a record names one placeholder twice.
    void repeat_row(const TextForm& marker, const std::vector<RowRecord>& records,
                    std::size_t rows = 1);

    // Queues a condition on the block holding `marker` (a second call for the same marker
    // replaces it): with `value` false execute_set removes each innermost paragraph, table row
    // or table (`scope`) of fill_scope's stories whose text holds the marker, keeping sections
    // and page breaks sound (wordml/block_edit.h remove_paragraph: section properties move to
    // the paragraph before); with true it keeps the block and removes only the marker's text,
    // the runs keeping their formatting.
    void keep_if(const TextForm& marker, bool value, BlockScope scope = BlockScope::paragraph);

    // ---- settings executor (execute_set.cpp) ----

    // First, the conditions (keep_value) and then the repeated rows (repeat_value), each in queue
    // order; before anything is changed, a marker found nowhere in fill_scope, or a group
    // running past the end of its table, throws DocweaveError naming the marker.
    // Then applies the queue to the open document: for each story of fill_scope (the body; then, as
    // the scope asks, each header, footer, footnote and endnote, each story followed by its text
    // boxes), its own paragraphs, then the cells of its own tables; leaves the queue as it is.
    // First refuses, with a DocweaveError naming the placeholder and the character and before
    // anything is changed, a queued value or font name that no document can carry: one that is
    // not UTF-8, or holds U+0000-U+0008, U+000C, U+000E-U+001F, U+FFFE or U+FFFF (U+000B, Word's
    // manual line break in copied text, becomes a line break like "\n"). Picture failures write the
    // message "execute_set設定照片錯誤 --> " + the failure text and the walk goes on; any other
    // failure propagates at once, leaving what was already rewritten (a paragraph whose formatting
    // failed is still written whole, formatted up to the failing run).
    //
    // Paragraph pass: a paragraph's starting text is its accepted text (get_accepted_text);
    // each queued placeholder found in it is applied, in queue order, to the text as rebuilt so
    // far, and the paragraph is written anew (its w:pPr stays): one run per stretch of the new
    // text, cut at "$$$page$$$" (each piece but the last ending with a page break), each run and
    // the paragraph formatted by _format_body_run. Table pass: the same on the cells (the
    // cell's text, its paragraphs joined by "\n"), written anew as one paragraph (or one on
    // each side of a nested table), then
    // _split_remark and _format_cell_run on its runs, _insert_picture when image_path is
    // given, and _format_cell_paragraph. The later placeholder's formatting is the one that
    // stays. Tables nested in cells are not visited.
    //
    // Nothing but the replaced placeholders is lost (wordml/inline_content.h): whatever the
    // text does not show keeps its place in the text, carried through the replacements (what
    // stood inside a replaced placeholder goes to the end of its value, a range's start to its
    // start; a value never goes into a field's code or into a field's result it does not match
    // exactly: the field ends in front of it, placeholder_text.h): drawings and text boxes
    // (their text is theirs, not the paragraph's), fields, symbols, tabs and breaks the accepted
    // text leaves out, note and comment references, bookmarks, comment ranges, equations and
    // XML comments stay as they were; hyperlinks, smart tags, custom XML, content controls and
    // simple fields stay around the text they covered; a cell's nested tables stay in it, with
    // the cell's text around them as it was. Objects keep their run's properties, the settings'
    // fonts, size and colour written over them; hidden text stays hidden, and so does a value
    // put in its place. Tracked changes are accepted. The paragraphs and tables of block-level
    // content controls are the story's own; a content control whose content receives a value
    // drops w:showingPlcHdr and its binding to custom XML (wordml/content_control.h).
    //
    // The page-break marker carries a break through the text and is not text of the document:
    // no placeholder matches part of it (placeholder_text.h find_placeholder); the placeholder
    // "$$$page$$$" itself matches it whole.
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

    // ---- steps of execute_set (format_steps.cpp) ----

    // Steps of execute_set, each reading one setting record and changing one run or paragraph:
    // fonts, size and colour of a new body run, and alignment, indent and spacing of its
    // paragraph, in that order of writes.
    void _format_body_run(wordml::Paragraph& paragraph, wordml::Run& run, const ReplaceSetting& S);
    // A page break (w:br of type page) at the end of the run.
    void _add_page_break(wordml::Run& run);
    // Splits a cell run at "__remark__": the run keeps the text in front of the first marker,
    // and a new run right after it holds the rest (the remark; further markers dropped, their
    // text kept) in the remark size, the fonts and the colour of S.
    void _split_remark(wordml::Paragraph& paragraph, wordml::Run& run, const ReplaceSetting& S);
    // Fonts, size and colour of a rebuilt cell's run.
    void _format_cell_run(wordml::Run& run, const ReplaceSetting& S);
    // Alignment, indent and spacing of a rebuilt cell's paragraph.
    void _format_cell_paragraph(wordml::Paragraph& paragraph, const ReplaceSetting& S);
    // Appends a run with S.image_path's picture (a "C:/..." path mapped like the templates'),
    // fitted into image_width x image_height inches when the ratio is fixed (both are then
    // required). A picture whose ratio is not fixed takes the requested width and height where
    // both are given; with one of them, the other follows the picture's proportions; with
    // neither, it is shown at 96 pixels per inch. Catches every failure and writes the message
    // "execute_set設定照片錯誤 --> " + its text; a run appended before the failure stays.
    void _insert_picture(wordml::Paragraph& paragraph, const ReplaceSetting& S);
    // Fits w x h (pixels) into w_max x h_max (inches), enlarging then shrinking, keeping the
    // ratio; returns (width, height) in inches.
    std::pair<double, double> _fit_picture(double w, double h, double w_max, double h_max);

    // ---- abstract table (abstract_table.cpp) ----

    // Appends the fixed patent-abstract table (headers "專利編號", "專利名稱", "關聯性"; the
    // number and title; the merged abstract cell "摘要：\n" + abstract; the merged picture cell
    // fitted into 16.4 x 13 cm) and then a page break to the end of the body. Writes the message
    // "無法設定格線" when the template has no "Table Grid" style and "插入圖片錯誤" when the
    // picture cannot be placed; throws when fewer than 4 rows are asked.
    void _add_table(const AbstractTable& table = {});

    // ---- accepted-text readers (accepted_text.cpp); they use no field ----

    // The paragraph's text with tracked changes accepted and each page break as "$$$page$$$",
    // read from the runs a reader sees (its own and those in hyperlinks, smart tags, custom
    // XML, content controls, simple fields, bidirectional containers, tracked insertions and
    // moves; not those of tracked deletions and moves away, nor the text of drawings and text
    // boxes). When those hold no tracked change (w:ins, w:del, w:moveTo, w:moveFrom) and no
    // break (w:br), found as elements, it is their plain text (Paragraph::text: tabs as "\t",
    // w:cr as "\n" ...); otherwise only their non-empty w:t texts and page-break markers.
    static std::string get_accepted_text(const wordml::Paragraph& p);
    // Like get_accepted_text without page breaks: the plain text unless the runs a reader sees
    // hold a tracked change, else their non-empty w:t texts.
    static std::string _get_accepted_text(const wordml::Paragraph& p);
    // Reads the markup text of one element (normally a paragraph): for each of its own runs,
    // "$$$AAAA$$$" when the run's first w:br is a page break, then the run's first w:t text.
    // Throws DocweaveError when `xml` is not well-formed (namespace prefixes included).
    static std::string ttff(std::string_view xml);

    // ---- listings (listings.cpp) ----

    // Writes each paragraph's accepted text back into it (runs without properties; tracked
    // changes accepted, page breaks become "$$$page$$$" text, everything that is not text kept
    // at its place, as execute_set keeps it), then records in check_dict, per queued
    // placeholder, the paragraphs where it still stands unreplaced: every paragraph holding it
    // when its replacement does not contain it; otherwise the paragraph's last occurrence that
    // is neither inside its own replacement nor inside a longer queued placeholder's decides.
    // With `specify_range`, a placeholder is listed from the first paragraph holding its
    // replacement on, and nothing from the first paragraph holding "【符號說明】" on. The empty
    // placeholder is never listed (it marks no spot), and no placeholder is found in part of a
    // "$$$page$$$" (as in execute_set). check_dict is replaced first, also when
    // no template is open and the call throws. The paragraphs are the own paragraphs of the
    // stories of fill_scope, in execute_set's order (not those in tables).
    void show_execute_set(bool specify_range = false);
    // Where each marker of the conditions and the repeated rows stands in fill_scope's stories,
    // marker -> places, in queue order (repeated rows first). Changes nothing. Throws
    // DocweaveError naming the marker when one stands nowhere, or a group runs past its table.
    InsertionOrderedMap<std::vector<MarkerPlace>> show_markers();
    // Writes each paragraph's accepted text back into it, as show_execute_set does, and returns
    // those texts in order.
    std::vector<std::string> show_all_text();

    // ---- output (output.cpp) ----

    // Stores `name`, saves doc to save_path + name + ".docx", converts it to save_path + name
    // + ".pdf" when `pdf`, removes the Word file when not `docx`, then writes the message
    // "[完成！] " + the PDF path. With clean_pdf_copy, what the office converts is a cleaned
    // copy of the Word file (a hidden temporary file beside it, removed again), and each thing
    // left out of it is one message line "PDF: left out of the office's copy: " + what.
    // Errors: DocweaveError when no document is open, no output folder is set, the Word file
    // cannot be written or removed; the converter's leafpress::ConversionError passes through
    // unchanged (not wrapped: callers tell a failed conversion from a failed save by its type),
    // and the Word file then stays.
    void output(const std::string& name, bool pdf = false, bool docx = true);

    // The open document as the bytes of a Word file, for a caller that writes them into a file
    // of its own (one it commits together with others, kestrune::PendingFile), so the file is
    // made atomic once, by its owner. Errors: DocweaveError when no document is open or the
    // package cannot be framed.
    std::string word_file_bytes();

    // Converts the saved Word file `docx` to `pdf` with leafpress, keeping its office warm: the
    // conversion step of output, cleaned copy and message lines included, for a caller that saves
    // (and names) its files itself. Errors: DocweaveError when there is no converter or the copy
    // cannot be made; the converter's leafpress::ConversionError passes through unchanged.
    void convert_to_pdf(const std::filesystem::path& docx, const std::filesystem::path& pdf);
    // The same into the file open at the descriptor `pdf`, which the caller owns and makes atomic
    // itself (the temporary file of its kestrune::PendingFile): leafpress::Leafpress::convert_into,
    // with its requirements and its promise that nothing writes into the file after this returns
    // or throws. On failure the caller discards the file.
    void convert_to_pdf(const std::filesystem::path& docx, int pdf);

  private:
    std::ostream* messages_;  // never null; see "Messages" above

    // The PDF converter; throws DocweaveError when leafpress is empty.
    leafpress::Leafpress& converter();
    // The open document; throws DocweaveError naming `operation` when none is open.
    wordml::WordDocument& open_document(std::string_view operation);

    // The table pass of execute_set on one cell with `queue` (found: its placeholders that the
    // cell's text holds, as PlaceholderScan::find_in gives them); repeated rows fill their
    // copies with it too.
    void fill_cell(wordml::Cell cell, const InsertionOrderedMap<ReplaceSetting>& queue,
                   const std::vector<std::size_t>& found);
    // Checks every marker, then applies the conditions and the repeated rows (keep_if.cpp,
    // repeat_rows.cpp); returns the cells of the rows it filled, which the table pass skips.
    void apply_conditions(wordml::WordDocument& document);
    std::vector<pugi::xml_node> apply_repeats(wordml::WordDocument& document);
};

}  // namespace docweave
