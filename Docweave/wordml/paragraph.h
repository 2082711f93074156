// A paragraph (w:p) and its runs.
//
// A light handle like Run: copy freely; valid while the document lives and the element is in
// it. "Runs" are the paragraph's own w:r children; runs inside hyperlinks, tracked insertions or
// other wrappers are not among them, but they do count for text() and visible_runs().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Docweave/wordml/formatting.h"
#include "Docweave/wordml/inline_content.h"
#include "Docweave/wordml/length.h"
#include "Docweave/wordml/run.h"

namespace docweave::wordml {

class Paragraph {
  public:
    // REQUIRES: `node` is a w:p element of the tree whose context `part` holds (and of the
    // document it names, for the writers).
    Paragraph(PartRef part, pugi::xml_node node) : part_(part), node_(node) {}

    pugi::xml_node node() const { return node_; }
    PartRef part() const { return part_; }
    // The namespace context of the element's tree, for reading and changing node()'s markup.
    xml::Namespaces& names() const { return *part_.names; }

    // The paragraph's own runs, in order.
    std::vector<Run> runs() const;
    // The runs a reader sees (inline_content.h): its own and those inside hyperlinks, smart
    // tags, custom XML, content controls, simple fields, bidirectional containers and tracked
    // insertions and moves, in order; not those of tracked deletions, drawings or text boxes.
    std::vector<Run> visible_runs() const;
    // Plain text: the plain reading (inline_content.h) of the runs a reader sees, so with
    // tracked changes accepted; a page break gives nothing.
    std::string text() const;
    // The paragraph's content in `reading` (page breaks as `page_marker` in the accepted one),
    // to be changed and written back with write().
    InlineContent content(TextReading reading, std::string_view page_marker = "") const;
    // Writes `content` in place of everything the paragraph holds but its w:pPr
    // (InlineContent::write_paragraph).
    void write(InlineContent& content, const InlineWrite& how);
    // Clears the paragraph and puts in one run holding `text` (see Run::set_text).
    void set_text(std::string_view text);
    // Removes all content (runs, hyperlinks, tracked changes, bookmarks ...) but keeps w:pPr.
    void clear();
    // Appends a new run at the end of the paragraph, holding `text` (may be empty).
    Run add_run(std::string_view text = "");
    // Puts a new run holding `text` right after `run`, in the same parent (the paragraph or a
    // container in it). REQUIRES: `run` is in this paragraph.
    Run add_run_after(const Run& run, std::string_view text = "");

    // w:pPr/w:jc; nullopt when the paragraph inherits its alignment.
    std::optional<ParagraphAlignment> alignment() const;
    void set_alignment(ParagraphAlignment value);
    // w:pPr/w:ind/@w:left (or @w:start); nullopt when unset.
    std::optional<Length> left_indent() const;
    // Writes w:left in twips (and drops a w:start that would contradict it).
    void set_left_indent(Length indent);
    // w:pPr/w:spacing/@w:line when its rule is "exact"; nullopt otherwise.
    std::optional<Length> exact_line_spacing() const;
    // Exact line spacing: w:line in twips with w:lineRule="exact".
    void set_exact_line_spacing(Length spacing);

    // The paragraph's markup as text, with the namespace declarations in scope added to its
    // start tag so the text parses on its own.
    std::string markup() const;

    bool operator==(const Paragraph& other) const { return node_ == other.node_; }

  private:
    pugi::xml_node properties();  // w:pPr, created when absent

    PartRef part_;
    pugi::xml_node node_;
};

}  // namespace docweave::wordml
