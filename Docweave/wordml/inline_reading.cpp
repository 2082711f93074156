// Reading inline content: the texts a reader sees (read_texts, plain_text, visible_runs ...)
// and InlineContent's text with its anchors (of_paragraph, of_cell), with the anchors' roles and
// order as a caller moving text asks for them. What is read and what becomes an anchor is stated
// in inline_content.h; nothing here changes the tree but control_filled, at a caller's word.
//
// Reading walks a paragraph's children once, descending into the containers a reader sees
// through; each node met is one of the roles of inline_roles.h.
#include "Docweave/wordml/inline_content.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "Docweave/wordml/content_control.h"
#include "Docweave/wordml/inline_roles.h"
#include "Docweave/wordml/run.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::wordml {

namespace {

// Only the four XML whitespace characters count, so a no-break space makes the text non-blank. An
// empty string is blank, since the loop never runs.
bool is_blank(const char* text) {
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace inline_roles {

// Sorts by node type first, then by namespace, then by local name. Whatever no test claims falls
// through to mark, so an element unknown to this list is anchored and kept instead of being lost.
// Loose non-blank text, comments and processing instructions become marks too.
Role role_of(const xml::Namespaces& names, pugi::xml_node node) {
    switch (node.type()) {
        case pugi::node_element:
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            return is_blank(node.value()) ? Role::blank : Role::mark;
        default:
            return Role::mark;
    }
    const auto name = xml::expanded_name(names, node);
    if (!name.in(xml::kW)) {
        return Role::mark;
    }
    const auto local = name.local;
    if (local == "r") {
        return Role::run;
    }
    if (local == "hyperlink" || local == "smartTag" || local == "customXml" ||
        local == "fldSimple" || local == "dir" || local == "bdo") {
        return Role::container;
    }
    if (local == "sdt") {
        return Role::content_control;
    }
    if (local == "ins" || local == "moveTo") {
        return Role::accepted;
    }
    if (local == "del" || local == "moveFrom") {
        return Role::removed;
    }
    // The tests for moveFrom and moveTo above compare whole names, so the range markers, with
    // their Start or End suffix, get this far. Without this test they would fall through to mark
    // and be anchored.
    if (local.starts_with("moveFromRange") || local.starts_with("moveToRange")) {
        return Role::move_range;
    }
    // These children describe the element that holds them. walk passes over them, so a container's
    // own properties don't turn up as marks inside its content.
    if (local == "pPr" || local == "smartTagPr" || local == "customXmlPr" || local == "fldData" ||
        local == "sdtPr" || local == "sdtEndPr") {
        return Role::properties;
    }
    return Role::mark;
}

bool is_content_control(const xml::Namespaces& names, pugi::xml_node node) {
    return xml::is(names, node, xml::kW, "sdt");
}

}  // namespace inline_roles

namespace {

using inline_roles::is_content_control;
using inline_roles::Role;
using inline_roles::role_of;

// What a child of a run is.
enum class Piece {
    properties,
    blank,
    text,
    tab,
    carriage_return,
    line_break,
    page_break,
    // A break of any other type, such as column. It gives no text in either reading but still
    // counts as a break for has_break.
    other_break,
    hyphen,
    object
};

// Classifies without regard to the reading: whether a tab or a page break becomes text or an
// anchor is settled later by the visitor. Text standing directly in the run, outside a w:t, is an
// object unless it is blank.
Piece piece_of(const xml::Namespaces& names, pugi::xml_node child) {
    switch (child.type()) {
        case pugi::node_element:
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            return is_blank(child.value()) ? Piece::blank : Piece::object;
        default:
            return Piece::object;
    }
    const auto name = xml::expanded_name(names, child);
    if (!name.in(xml::kW)) {
        return Piece::object;
    }
    const auto local = name.local;
    if (local == "t") {
        return Piece::text;
    }
    if (local == "rPr") {
        return Piece::properties;
    }
    if (local == "tab" || local == "ptab") {
        return Piece::tab;
    }
    if (local == "cr") {
        return Piece::carriage_return;
    }
    if (local == "br") {
        const auto type = xml::attribute_value(names, child, xml::kW, "type");
        // A missing type attribute and an empty one are treated alike, as a text-wrapping break.
        if (type.empty() || type == "textWrapping") {
            return Piece::line_break;
        }
        return type == "page" ? Piece::page_break : Piece::other_break;
    }
    if (local == "noBreakHyphen") {
        return Piece::hyphen;
    }
    return Piece::object;
}

// The text of one element can be split over several nodes, for instance around a CDATA section or
// a comment, so all direct text nodes are joined: "a", CDATA "b", "c" gives "abc". Child elements
// are not entered.
void append_text_of(pugi::xml_node element, std::string& out) {
    for (auto node = element.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            out += node.value();
        }
    }
}

// The plain reading of a piece; false when it gives no text there.
bool append_plain(pugi::xml_node child, Piece piece, std::string& out) {
    switch (piece) {
        case Piece::text:
            append_text_of(child, out);
            return true;
        case Piece::tab:
            out += '\t';
            return true;
        case Piece::carriage_return:
        case Piece::line_break:
            out += '\n';
            return true;
        case Piece::hyphen:
            out += '-';
            return true;
        // Page breaks, other breaks, objects, properties and blank text leave the output as it
        // was.
        default:
            return false;
    }
}

// Calls, in document order: visit.piece(child, piece, run) for each child of a run read,
// visit.open(container) and visit.close(container) around a container's content,
// visit.mark(node), and visit.tracked_change() for each tracked change met.
template <class Visitor>
void walk(const xml::Namespaces& names, pugi::xml_node parent, Visitor& visit) {
    for (auto node = parent.first_child(); node; node = node.next_sibling()) {
        switch (role_of(names, node)) {
            // The visitor hears of a run only through its children, so a run with no child nodes
            // at all leaves no trace in the reading.
            case Role::run:
                for (auto child = node.first_child(); child; child = child.next_sibling()) {
                    visit.piece(child, piece_of(names, child), node);
                }
                break;
            case Role::container:
                visit.open(node);
                walk(names, node, visit);
                visit.close(node);
                break;
            case Role::content_control:
                visit.open(node);
                // Only the children of w:sdtContent are walked, while open and close are given the
                // w:sdt itself, so the anchors refer to the whole control with its properties.
                walk(names, xml::child(names, node, xml::kW, "sdtContent"), visit);
                visit.close(node);
                break;
            // The content is walked as if it stood directly in the parent. The visitor gets no
            // open or close for the wrapper, so no anchor records where the insertion began or
            // ended.
            case Role::accepted:
                visit.tracked_change();
                walk(names, node, visit);
                break;
            // The subtree is not entered, so neither its text nor its objects and marks reach the
            // visitor; only the flag shows that something was there.
            case Role::removed:
                visit.tracked_change();
                break;
            case Role::mark:
                visit.mark(node);
                break;
            case Role::move_range:
            case Role::properties:
            case Role::blank:
                break;
        }
    }
}

// A visitor that ignores what it is not told about.
struct IgnoringVisitor {
    // Nothing here is virtual: walk is a template and calls the visitor's own type, where a
    // function of the same name hides the one here. A derived function with a misspelled name
    // would compile and silently never be called.
    void piece(pugi::xml_node, Piece, pugi::xml_node) {}
    void open(pugi::xml_node) {}
    void close(pugi::xml_node) {}
    void mark(pugi::xml_node) {}
    void tracked_change() {}
};

// Builds both texts side by side from one walk, so they are in step but not equal in length: tabs,
// line breaks and hyphens go to plain alone, page markers to accepted alone.
struct BothReadings : IgnoringVisitor {
    TextReadings& out;
    std::string_view page_marker;

    BothReadings(TextReadings& readings, std::string_view marker)
        : out(readings), page_marker(marker) {}

    void piece(pugi::xml_node child, Piece piece, pugi::xml_node) {
        switch (piece) {
            case Piece::text: {
                // The text is read from the tree once, into plain, and the new tail is copied to
                // accepted. With plain "ab", before is 2; after a w:t of "cd" plain is "abcd" and
                // "cd" is appended to accepted.
                const auto before = out.plain.size();
                append_text_of(child, out.plain);
                out.accepted.append(out.plain, before);
                break;
            }
            case Piece::page_break:
                out.accepted += page_marker;
                out.has_break = true;
                break;
            // Accepted gets nothing for these. Plain gets "\n" for a line break and nothing for
            // another break, yet both set the flag.
            case Piece::line_break:
            case Piece::other_break:
                out.has_break = true;
                append_plain(child, piece, out.plain);
                break;
            default:
                append_plain(child, piece, out.plain);
        }
    }
    void tracked_change() { out.tracked_change = true; }
};

// Appends to the caller's string without clearing it, which is what lets append_plain_text add to
// text already there.
struct PlainReading : IgnoringVisitor {
    std::string& out;
    explicit PlainReading(std::string& text) : out(text) {}
    void piece(pugi::xml_node child, Piece piece, pugi::xml_node) {
        append_plain(child, piece, out);
    }
};

struct RunsSeen : IgnoringVisitor {
    std::vector<pugi::xml_node> runs;
    void piece(pugi::xml_node, Piece, pugi::xml_node run) {
        // piece is called once per child, and a run's children come one after another, so
        // comparing with the last run collected is enough to list each run once. A run holding
        // only properties is listed too.
        if (runs.empty() || runs.back() != run) {
            runs.push_back(run);
        }
    }
};

// The role of a child of a cell: a paragraph, a mark that can stand inside a paragraph, a
// block, or nothing to keep.
enum class CellRole { properties, paragraph, mark, block, dropped };

// Differs from role_of in what it falls back to: at cell level an unknown element, or one of
// another vocabulary, is a block and not a mark, so it is kept between paragraphs rather than
// inside one.
CellRole cell_role_of(const xml::Namespaces& names, pugi::xml_node node) {
    if (node.type() != pugi::node_element) {
        return role_of(names, node) == Role::blank ? CellRole::dropped : CellRole::mark;
    }
    const auto name = xml::expanded_name(names, node);
    if (!name.in(xml::kW)) {
        return CellRole::block;
    }
    const auto local = name.local;
    if (local == "p") {
        return CellRole::paragraph;
    }
    if (local == "tcPr" || local == "customXmlPr") {  // the second: of a wrapper read into
        return CellRole::properties;
    }
    // Must come before the suffix test below: moveFromRangeStart also ends with "Start" and would
    // otherwise be kept as a mark.
    if (local.starts_with("moveFromRange") || local.starts_with("moveToRange")) {
        return CellRole::dropped;
    }
    // Range marks (bookmarks, comment ranges, permissions, custom XML ranges) and proofing
    // marks may stand between paragraphs or inside one alike.
    if (local.ends_with("Start") || local.ends_with("End") || local == "proofErr") {
        return CellRole::mark;
    }
    return CellRole::block;
}

}  // namespace

// Turns the calls of walk into text and anchors. It holds references to the content and the flags
// it fills, so both must outlive it, and finish has to be called once after the last walk.
class InlineContent::Reader : public IgnoringVisitor {
  public:
    Reader(const xml::Namespaces& names, InlineContent& content, TextReading reading,
           std::string_view page_marker, ReadingFlags& flags)
        : names_(names),
          content_(content),
          reading_(reading),
          page_marker_(page_marker),
          flags_(flags) {
        // Only the address is kept, and role and control_filled use it later, so the namespaces
        // must live as long as the content does.
        content_.names_ = &names;
    }

    void piece(pugi::xml_node child, Piece piece, pugi::xml_node run) {
        if (piece == Piece::properties || piece == Piece::blank) {
            return;
        }
        // Set before the test for text, so a break that becomes an object in this reading counts
        // as well.
        if (piece == Piece::page_break || piece == Piece::line_break ||
            piece == Piece::other_break) {
            flags_.has_break = true;
        }
        // An object is anchored without looking at whether its run is hidden, so it neither starts
        // nor ends a hidden stretch. A visible drawing between two hidden texts stands inside one
        // stretch.
        if (!gives_text(piece)) {
            add({Anchor::Kind::object, child, run});
            return;
        }
        // Has to run before the text is appended: the anchor takes the current length as its
        // offset, which must be where the hidden or shown text begins.
        follow_hiding(run);
        if (reading_ == TextReading::plain) {
            append_plain(child, piece, content_.text);
        } else if (piece == Piece::text) {
            append_text_of(child, content_.text);
        } else {
            // In the accepted reading gives_text lets through only text and page breaks, so this
            // piece is a page break. With an empty marker it leaves neither text nor an anchor.
            content_.text += page_marker_;
        }
    }
    // Ends a hidden stretch still open at the end of what was read.
    void finish() {
        if (hidden_) {
            add({Anchor::Kind::shown, {}, {}});
            hidden_ = false;
        }
    }
    void open(pugi::xml_node container) { add({Anchor::Kind::open, container, {}}); }
    void close(pugi::xml_node container) { add({Anchor::Kind::close, container, {}}); }
    void mark(pugi::xml_node node) { add({Anchor::Kind::mark, node, {}}); }
    void tracked_change() { flags_.tracked_change = true; }
    // The one place where anchors are created, which keeps anchors_ and offsets parallel. The
    // offset is the text length in bytes so far: after "ab" it is 2. As the text only grows during
    // reading, the offsets never decrease.
    void add(Anchor anchor) {
        content_.anchors_.push_back(anchor);
        content_.offsets.push_back(content_.text.size());
    }

  private:
    bool gives_text(Piece piece) const {
        if (reading_ == TextReading::accepted) {
            return piece == Piece::text || piece == Piece::page_break;
        }
        return piece == Piece::text || piece == Piece::tab || piece == Piece::carriage_return ||
               piece == Piece::line_break || piece == Piece::hyphen;
    }
    // Marks where the text of hidden runs starts and ends.
    void follow_hiding(pugi::xml_node run) {
        // A run is asked whether it is hidden once, at its first piece of text, and not again for
        // each further piece. run_ starts as a null node, so the first run always passes this
        // test.
        if (run != run_) {
            run_ = run;
            run_hidden_ = is_hidden_run(names_, run);
        }
        // Only a change adds an anchor, so neighbouring hidden runs share one stretch. Visible
        // "a", hidden "b" and "c", visible "d" give "abcd" with hidden at offset 1 and shown at 3.
        if (run_hidden_ != hidden_) {
            add({run_hidden_ ? Anchor::Kind::hidden : Anchor::Kind::shown, {}, {}});
            hidden_ = run_hidden_;
        }
    }

    const xml::Namespaces& names_;
    InlineContent& content_;
    TextReading reading_;
    std::string_view page_marker_;
    ReadingFlags& flags_;
    pugi::xml_node run_;  // the run whose text was read last
    bool run_hidden_ = false;
    bool hidden_ = false;  // in a hidden stretch
};

InlineContent InlineContent::of_paragraph(const xml::Namespaces& names, pugi::xml_node paragraph,
                                          TextReading reading, std::string_view page_marker,
                                          ReadingFlags* flags) {
    InlineContent content;
    ReadingFlags met;
    Reader reader(names, content, reading, page_marker, met);
    walk(names, paragraph, reader);
    reader.finish();
    // The caller's flags are overwritten, not merged with what they held before.
    if (flags) {
        *flags = met;
    }
    return content;
}

// Walks the cell's children and adds every paragraph to one text through a single Reader. The
// variables below are shared by all nesting levels, so paragraphs inside wrappers are joined and
// blocks placed by the same rules as those directly in the cell.
InlineContent InlineContent::of_cell(const xml::Namespaces& names, pugi::xml_node cell) {
    InlineContent content;
    ReadingFlags met;
    Reader reader(names, content, TextReading::plain, "", met);
    bool first_paragraph = true;
    bool paragraph_since_block = false;
    // An index and not a pointer, because anchors_ may reallocate as more anchors are added.
    std::optional<std::size_t> block_since_paragraph;  // the last one
    // A block, or either end of a wrapper read into.
    const auto add_block = [&](Anchor::Kind kind, pugi::xml_node node) {
        Anchor block{kind, node, {}};
        // Only the first block after a paragraph gets true, since the flag is cleared below. For
        // paragraph, table, table, the first table has after_paragraph set and the second has not.
        block.after_paragraph = paragraph_since_block;
        reader.add(block);
        paragraph_since_block = false;
        block_since_paragraph = content.anchors_.size() - 1;
    };
    // A lambda can't call itself by name, so it is handed itself as `self` to descend into nested
    // wrappers.
    const auto read_blocks = [&](const auto& self, pugi::xml_node parent) -> void {
        for (auto node = parent.first_child(); node; node = node.next_sibling()) {
            switch (cell_role_of(names, node)) {
                case CellRole::paragraph:
                    if (!first_paragraph) {
                        // Of several blocks between two paragraphs only the last is marked as
                        // standing at the separator. Paragraph "a", a table, paragraph "b" give
                        // "a\nb" with the table at offset 1, in front of the "\n". Blocks before
                        // the first paragraph are never marked, as no "\n" is added there.
                        if (block_since_paragraph) {
                            content.anchors_[*block_since_paragraph].at_separator = true;
                        }
                        // Added for an empty paragraph too: "a", an empty one and "b" give
                        // "a\n\nb", so the count of paragraphs can be told from the text.
                        content.text += '\n';
                    }
                    walk(names, node, reader);
                    first_paragraph = false;
                    paragraph_since_block = true;
                    block_since_paragraph.reset();
                    break;
                case CellRole::mark:
                    reader.mark(node);
                    // reader.mark has just added this anchor at the end. Without the flag it would
                    // look the same as a mark met inside a paragraph. The paragraph and block
                    // state above is left alone: a mark does not separate paragraphs.
                    content.anchors_.back().in_cell = true;
                    break;
                case CellRole::block:
                    // The paragraphs of a content control or custom XML element are the cell's.
                    if (const auto inside = wrapped_content(names, node)) {
                        // Both ends refer to the same node and count as blocks of their own, so
                        // the opening end can stand at the separator before the first paragraph
                        // inside, and the closing end at the one before the next paragraph after
                        // it.
                        add_block(Anchor::Kind::wrap_open, node);
                        self(self, inside);
                        add_block(Anchor::Kind::wrap_close, node);
                    } else {
                        add_block(Anchor::Kind::block, node);
                    }
                    break;
                case CellRole::properties:
                case CellRole::dropped:
                    break;
            }
        }
    };
    read_blocks(read_blocks, cell);
    // Called once for the whole cell, not per paragraph, so a hidden stretch may run across the
    // "\n" between two paragraphs.
    reader.finish();
    return content;
}

// The index is not checked: it must be below the number of anchors. The role is worked out from
// the node at each call, so the nodes must still be in the tree.
InlineContent::AnchorRole InlineContent::role(std::size_t index) const {
    const auto& anchor = anchors_[index];
    const auto& names = *names_;
    switch (anchor.kind) {
        case Anchor::Kind::object: {
            if (!xml::is(names, anchor.node, xml::kW, "fldChar")) {
                return AnchorRole::other;
            }
            const auto type = xml::attribute_value(names, anchor.node, xml::kW, "fldCharType");
            if (type == "begin") {
                return AnchorRole::field_begin;
            }
            if (type == "separate") {
                return AnchorRole::field_separate;
            }
            return type == "end" ? AnchorRole::field_end : AnchorRole::other;
        }
        case Anchor::Kind::mark: {
            if (anchor.node.type() != pugi::node_element) {
                return AnchorRole::other;
            }
            const auto name = xml::expanded_name(names, anchor.node);
            // Only the start of a range has a role of its own; its end, such as w:bookmarkEnd, is
            // `other`.
            return name.in(xml::kW) && name.local.ends_with("Start") ? AnchorRole::range_start
                                                                     : AnchorRole::other;
        }
        case Anchor::Kind::open:
        case Anchor::Kind::close:
        case Anchor::Kind::wrap_open:
        case Anchor::Kind::wrap_close: {
            // The opening and closing anchors hold the same node, so only the kind tells them
            // apart. Inline containers and a cell's wrappers are given the same roles.
            const bool open =
                anchor.kind == Anchor::Kind::open || anchor.kind == Anchor::Kind::wrap_open;
            if (xml::is(names, anchor.node, xml::kW, "fldSimple")) {
                return open ? AnchorRole::simple_field_open : AnchorRole::simple_field_close;
            }
            if (is_content_control(names, anchor.node)) {
                return open ? AnchorRole::control_open : AnchorRole::control_close;
            }
            return AnchorRole::other;
        }
        default:
            return AnchorRole::other;
    }
}

void InlineContent::control_filled(std::size_t opening) {
    // The qualification is needed: unqualified, the name would find this member function and not
    // the free function of the namespace.
    wordml::control_filled(*names_, anchors_[opening].node);
}

void InlineContent::settle_order() {
    // Anchors and offsets are two parallel vectors, so a list of indices is sorted and then
    // applied to both. Offsets 0, 5, 3, 3 give the order 0, 2, 3, 1 and the offsets 0, 3, 3, 5.
    std::vector<std::size_t> order(anchors_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The sort must be stable: an opening and a closing anchor can share an offset when nothing
    // stands between them, and swapping them would close a container before it opens.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
    std::vector<Anchor> anchors;
    std::vector<std::size_t> places;
    anchors.reserve(order.size());
    places.reserve(order.size());
    for (const auto i : order) {
        anchors.push_back(anchors_[i]);
        places.push_back(offsets[i]);
    }
    anchors_ = std::move(anchors);
    offsets = std::move(places);
}

TextReadings read_texts(const xml::Namespaces& names, pugi::xml_node paragraph,
                        std::string_view page_marker) {
    TextReadings readings;
    BothReadings visitor(readings, page_marker);
    walk(names, paragraph, visitor);
    return readings;
}

std::string plain_text(const xml::Namespaces& names, pugi::xml_node paragraph) {
    std::string text;
    append_plain_text(names, paragraph, text);
    return text;
}

void append_plain_text(const xml::Namespaces& names, pugi::xml_node paragraph, std::string& out) {
    PlainReading visitor(out);
    walk(names, paragraph, visitor);
}

std::string plain_run_text(const xml::Namespaces& names, pugi::xml_node run) {
    std::string text;
    // Goes straight over the run's children without walk, so it reads the run it is given wherever
    // that stands, even inside a tracked deletion.
    for (auto child = run.first_child(); child; child = child.next_sibling()) {
        append_plain(child, piece_of(names, child), text);
    }
    return text;
}

std::vector<pugi::xml_node> visible_runs(const xml::Namespaces& names, pugi::xml_node paragraph) {
    RunsSeen visitor;
    walk(names, paragraph, visitor);
    // The move is explicit because `runs` is a member of a local object, which a plain return
    // would copy.
    return std::move(visitor.runs);
}

}  // namespace docweave::wordml
