// The inline content of paragraphs and table cells: their text as a reader sees it, and writing
// them anew with other text while everything that is not text keeps its place.
//
// What a reader sees. A paragraph's text comes from the runs (w:r) it shows: its own and those
// inside hyperlinks, smart tags, custom XML elements, inline content controls (w:sdt, through
// w:sdtContent), simple fields (w:fldSimple), bidirectional containers (w:dir, w:bdo), and
// tracked insertions and moves (w:ins, w:moveTo: accepted). Tracked deletions and moves away
// (w:del, w:moveFrom) are not read, nor the move range markers. Nothing inside a drawing,
// picture, text box, embedded object, equation or ruby is read: each of those is an object.
//
// Two readings of a run's children (TextReading):
//   plain     w:t text; w:tab and w:ptab "\t"; w:cr and line breaks (w:br without a type or of
//             type textWrapping) "\n"; w:noBreakHyphen "-"
//   accepted  w:t text; page breaks (w:br of type page) as a marker text the caller chooses
// A run child that gives no text in the reading is an object of the run.
//
// Anchors. An InlineContent holds the text of one reading and, each at its place in that text
// (an offset), everything else: the objects of runs (drawings, field characters and codes,
// symbols, note references, the breaks and tabs the reading does not show ...), the marks
// between runs (bookmarks, comment ranges, permissions, proofing marks, equations, XML comments
// and processing instructions, elements of other vocabularies), the containers around runs (an
// opening and a closing anchor) and, in a cell, the blocks between its paragraphs (nested
// tables, block content controls ...). A caller changes the text and moves the offsets with it;
// writing the content puts every anchor back at its offset.
//
// Hidden text. Text read from a run formatted hidden (Run::hidden) stands between two anchors
// that mark the hidden stretch; writing puts the text between them in hidden runs, so hidden
// text stays hidden, and a value that replaced a placeholder inside it is hidden too.
//
// Reading (of_paragraph, of_cell, the anchors' roles and the free functions below) lives in
// inline_reading.cpp; writing (write_paragraph, write_cell) in inline_writing.cpp.
//
// Thread rule: like the handles, one thread at a time. An InlineContent refers to nodes of its
// document: it stays valid across its own writes, until anything else changes the paragraph or
// cell it was read from.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Docweave/wordml/part_ref.h"

namespace docweave::wordml {

class Run;

enum class TextReading { plain, accepted };

// What decides between the readings of a paragraph, met while reading it.
struct ReadingFlags {
    bool tracked_change = false;  // a w:ins, w:del, w:moveTo or w:moveFrom among what is read
    bool has_break = false;       // a w:br (of any type) among what is read
};

// Both readings of a paragraph's text, and what decides between them, from one pass.
struct TextReadings : ReadingFlags {
    std::string plain;
    std::string accepted;  // page breaks as the page marker
};

// How InlineContent::write_paragraph lays text out. (Every member has an initialiser so that
// designated initialisers build warning-free.)
struct InlineWrite {
    // Each occurrence of this text (when not empty) becomes a page break: on_page_break is
    // called on the run written last before it (a new empty run when the text in front of the
    // page break ends at an anchor or is empty), and the text goes on in a new run.
    std::string_view page_marker{};
    // An anchor never splits an occurrence of this text (or of the page marker): one whose
    // offset falls inside goes to its end, so each occurrence lands inside one run.
    std::string_view keep_whole{};
    // Called on every run written (for text, for objects, for a page break alone) once it holds
    // its content; may be empty. A hook that throws stops the formatting, not the writing: the
    // content is written whole (its page breaks added without the hook), and then the first
    // exception is thrown.
    std::function<void(Run&)> on_run{};
    std::function<void(Run&)> on_page_break{};  // required when page_marker is not empty
};

class InlineContent {
  public:
    // The paragraph's content in `reading` (page breaks as `page_marker` in the accepted one).
    // `names` is the context of the paragraph's tree (xml_names.h), as for every function here.
    // When `flags` is given, it is set to what the reading met.
    static InlineContent of_paragraph(const xml::Namespaces& names, pugi::xml_node paragraph,
                                      TextReading reading, std::string_view page_marker = "",
                                      ReadingFlags* flags = nullptr);
    // The cell's own paragraphs in the plain reading, joined with "\n"; the cell's other blocks
    // and marks anchored between them. The paragraphs inside the cell's block-level content
    // controls and custom XML elements are the cell's own (Cell::paragraphs): each such wrapper
    // is anchored around them, and blocks inside it are anchored there.
    static InlineContent of_cell(const xml::Namespaces& names, pugi::xml_node cell);

    // The text. A caller may replace it, moving `offsets` with the text around them.
    std::string text;
    // Where the anchors stand in `text`, in document order; they must never decrease (but see
    // settle_order).
    std::vector<std::size_t> offsets;

    // What an anchor is to a caller moving text around it (placeholder_text.h).
    enum class AnchorRole : unsigned char {
        other,
        range_start,  // a mark that starts a range: w:bookmarkStart, w:commentRangeStart ...
        field_begin,  // w:fldChar of each type
        field_separate,
        field_end,
        simple_field_open,  // around a w:fldSimple's content
        simple_field_close,
        control_open,  // around an inline content control's content (w:sdt)
        control_close,
    };
    AnchorRole role(std::size_t anchor) const;
    // The content control that the anchor `opening` (of role control_open) opens holds a value
    // now (content_control.h).
    void control_filled(std::size_t opening);
    // Puts the anchors back in the order of their offsets, after a caller moved some of them back
    // past others; anchors at one offset keep their order.
    void settle_order();

    // Writes the content into the paragraph in place of all it held but its w:pPr: runs of
    // text (one per stretch between anchors, without properties: the caller formats them
    // through on_run), the objects each in a run carrying a copy of its former run's
    // properties (tracked property changes dropped), the marks as they are, and the containers
    // (with their own properties) around what they covered; text that was hidden in hidden
    // runs (w:vanish, and the caller's formatting). What the reading did not take
    // (tracked deletions, blank text between elements) is gone. Throws DocweaveError, changing
    // nothing, when the text holds a character XML cannot carry (U+000B is a line break).
    void write_paragraph(PartRef part, pugi::xml_node paragraph, const InlineWrite& how);
    // Writes the content into the cell in place of all it held but its w:tcPr: the text and the
    // inline anchors into new paragraphs without properties, a block between them at its offset
    // (taking the place of the "\n" that stood there between two paragraphs), a mark that stood
    // between two blocks still between them, in no paragraph; a wrapper read into as a copy with
    // its own properties around what it held (a content control ending the cell with a
    // paragraph inside it still ends it so). Without blocks
    // the cell ends with one paragraph; it always ends with a paragraph, and every paragraph
    // holds at least one run. Throws like write_paragraph.
    void write_cell(PartRef part, pugi::xml_node cell, std::string_view keep_whole);

  private:
    struct Anchor {
        // wrap_open, wrap_close: around the paragraphs and blocks of a cell's block-level
        // content control or custom XML element (part_ref.h), read as the cell's own
        enum class Kind : unsigned char {
            object,
            mark,
            open,
            close,
            block,
            wrap_open,
            wrap_close,
            hidden,
            shown
        };
        Kind kind;
        pugi::xml_node node;  // the object, mark, container (its copy once written) or block
        pugi::xml_node run;   // object: the run holding it
        // block, wrap_open, wrap_close: a paragraph stood between it and the block, wrapper
        // end or cell start before it
        bool after_paragraph = false;
        // block, wrap_open, wrap_close: it stands where the "\n" between two paragraphs is
        bool at_separator = false;
        // mark: it stood between the cell's blocks, not inside a paragraph
        bool in_cell = false;
    };
    class Reader;
    class Writer;
    std::vector<Anchor> anchors_;             // parallel to offsets
    const xml::Namespaces* names_ = nullptr;  // of the tree read
};

// Both readings of the paragraph in one pass.
TextReadings read_texts(const xml::Namespaces& names, pugi::xml_node paragraph,
                        std::string_view page_marker);
// The plain reading of the paragraph's text.
std::string plain_text(const xml::Namespaces& names, pugi::xml_node paragraph);
// Appends the same to `out`.
void append_plain_text(const xml::Namespaces& names, pugi::xml_node paragraph, std::string& out);
// The plain reading of one run's children (Run::text).
std::string plain_run_text(const xml::Namespaces& names, pugi::xml_node run);
// The runs a reader sees (see the top of this file), in document order.
std::vector<pugi::xml_node> visible_runs(const xml::Namespaces& names, pugi::xml_node paragraph);

}  // namespace docweave::wordml
