// Reading walks a paragraph's children once, descending into the containers a reader sees
// through; each node met is one of the roles below. Writing builds the new content inside a
// holder element appended to the paragraph or cell, moving the anchored nodes there, then drops
// the old content and puts the holder's children in its place.
#include "Docweave/wordml/inline_content.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>

#include "Docweave/package/error.h"
#include "Docweave/wordml/content_control.h"
#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/run.h"
#include "Docweave/wordml/run_text.h"
#include "Docweave/wordml/xml_names.h"
#include "Docweave/wordml/xml_text.h"

namespace docweave::wordml {

namespace {

// Name of the element new content is built in; never saved.
constexpr const char* kHolderName = "docweave-holder";

// What a child of a paragraph, or of a container in it, is to a reader.
enum class Role {
    run,
    container,        // w:hyperlink, w:smartTag, w:customXml, w:fldSimple, w:dir, w:bdo
    content_control,  // w:sdt: its w:sdtContent is read
    accepted,         // w:ins, w:moveTo: read, the wrapper dropped
    removed,          // w:del, w:moveFrom: not read
    move_range,       // w:moveFromRangeStart ...: dropped with the moves
    properties,       // w:pPr and the containers' own property elements
    blank,            // white space between elements
    mark,             // anything else: kept where it stands
};

bool is_blank(const char* text) {
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') {
            return false;
        }
    }
    return true;
}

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
    if (local.starts_with("moveFromRange") || local.starts_with("moveToRange")) {
        return Role::move_range;
    }
    if (local == "pPr" || local == "smartTagPr" || local == "customXmlPr" || local == "fldData" ||
        local == "sdtPr" || local == "sdtEndPr") {
        return Role::properties;
    }
    return Role::mark;
}

// What a child of a run is.
enum class Piece {
    properties,
    blank,
    text,
    tab,
    carriage_return,
    line_break,
    page_break,
    other_break,
    hyphen,
    object
};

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
                walk(names, xml::child(names, node, xml::kW, "sdtContent"), visit);
                visit.close(node);
                break;
            case Role::accepted:
                visit.tracked_change();
                walk(names, node, visit);
                break;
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
    void piece(pugi::xml_node, Piece, pugi::xml_node) {}
    void open(pugi::xml_node) {}
    void close(pugi::xml_node) {}
    void mark(pugi::xml_node) {}
    void tracked_change() {}
};

struct BothReadings : IgnoringVisitor {
    TextReadings& out;
    std::string_view page_marker;

    BothReadings(TextReadings& readings, std::string_view marker)
        : out(readings), page_marker(marker) {}

    void piece(pugi::xml_node child, Piece piece, pugi::xml_node) {
        switch (piece) {
            case Piece::text: {
                const auto before = out.plain.size();
                append_text_of(child, out.plain);
                out.accepted.append(out.plain, before);
                break;
            }
            case Piece::page_break:
                out.accepted += page_marker;
                out.has_break = true;
                break;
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
        if (runs.empty() || runs.back() != run) {
            runs.push_back(run);
        }
    }
};

// The role of a child of a cell: a paragraph, a mark that can stand inside a paragraph, a
// block, or nothing to keep.
enum class CellRole { properties, paragraph, mark, block, dropped };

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

bool is_content_control(const xml::Namespaces& names, pugi::xml_node node) {
    return xml::is(names, node, xml::kW, "sdt");
}

// Moves every child of `parent` but its {w}keep_local element and `holder` out, then puts the
// holder's children in their place.
void replace_content(const xml::Namespaces& names, pugi::xml_node parent, pugi::xml_node holder,
                     std::string_view keep_local) {
    for (auto node = parent.first_child(); node;) {
        const auto next = node.next_sibling();
        if (node != holder && !xml::is(names, node, xml::kW, keep_local)) {
            parent.remove_child(node);
        }
        node = next;
    }
    for (auto node = holder.first_child(); node;) {
        const auto next = node.next_sibling();
        parent.insert_move_before(node, holder);
        node = next;
    }
    parent.remove_child(holder);
}

}  // namespace

// ---- reading ----

class InlineContent::Reader : public IgnoringVisitor {
  public:
    Reader(const xml::Namespaces& names, InlineContent& content, TextReading reading,
           std::string_view page_marker, ReadingFlags& flags)
        : names_(names),
          content_(content),
          reading_(reading),
          page_marker_(page_marker),
          flags_(flags) {
        content_.names_ = &names;
    }

    void piece(pugi::xml_node child, Piece piece, pugi::xml_node run) {
        if (piece == Piece::properties || piece == Piece::blank) {
            return;
        }
        if (piece == Piece::page_break || piece == Piece::line_break ||
            piece == Piece::other_break) {
            flags_.has_break = true;
        }
        if (!gives_text(piece)) {
            add({Anchor::Kind::object, child, run});
            return;
        }
        follow_hiding(run);
        if (reading_ == TextReading::plain) {
            append_plain(child, piece, content_.text);
        } else if (piece == Piece::text) {
            append_text_of(child, content_.text);
        } else {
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
        if (run != run_) {
            run_ = run;
            run_hidden_ = is_hidden_run(names_, run);
        }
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
    if (flags) {
        *flags = met;
    }
    return content;
}

InlineContent InlineContent::of_cell(const xml::Namespaces& names, pugi::xml_node cell) {
    InlineContent content;
    ReadingFlags met;
    Reader reader(names, content, TextReading::plain, "", met);
    bool first_paragraph = true;
    bool paragraph_since_block = false;
    std::optional<std::size_t> block_since_paragraph;  // the last one
    // A block, or either end of a wrapper read into.
    const auto add_block = [&](Anchor::Kind kind, pugi::xml_node node) {
        Anchor block{kind, node, {}};
        block.after_paragraph = paragraph_since_block;
        reader.add(block);
        paragraph_since_block = false;
        block_since_paragraph = content.anchors_.size() - 1;
    };
    const auto read_blocks = [&](const auto& self, pugi::xml_node parent) -> void {
        for (auto node = parent.first_child(); node; node = node.next_sibling()) {
            switch (cell_role_of(names, node)) {
                case CellRole::paragraph:
                    if (!first_paragraph) {
                        if (block_since_paragraph) {
                            content.anchors_[*block_since_paragraph].at_separator = true;
                        }
                        content.text += '\n';
                    }
                    walk(names, node, reader);
                    first_paragraph = false;
                    paragraph_since_block = true;
                    block_since_paragraph.reset();
                    break;
                case CellRole::mark:
                    reader.mark(node);
                    content.anchors_.back().in_cell = true;
                    break;
                case CellRole::block:
                    // The paragraphs of a content control or custom XML element are the cell's.
                    if (const auto inside = wrapped_content(names, node)) {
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
    reader.finish();
    return content;
}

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
            return name.in(xml::kW) && name.local.ends_with("Start") ? AnchorRole::range_start
                                                                     : AnchorRole::other;
        }
        case Anchor::Kind::open:
        case Anchor::Kind::close:
        case Anchor::Kind::wrap_open:
        case Anchor::Kind::wrap_close: {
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
    wordml::control_filled(*names_, anchors_[opening].node);
}

void InlineContent::settle_order() {
    std::vector<std::size_t> order(anchors_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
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
    for (auto child = run.first_child(); child; child = child.next_sibling()) {
        append_plain(child, piece_of(names, child), text);
    }
    return text;
}

std::vector<pugi::xml_node> visible_runs(const xml::Namespaces& names, pugi::xml_node paragraph) {
    RunsSeen visitor;
    walk(names, paragraph, visitor);
    return std::move(visitor.runs);
}

// ---- writing ----

class InlineContent::Writer {
  public:
    // `home` is the paragraph or cell written.
    Writer(PartRef part, InlineContent& content, const InlineWrite& how, pugi::xml_node home)
        : part_(part), content_(content), how_(how), home_(home) {}

    // The first exception a hook threw, once writing is done.
    std::exception_ptr failure() const { return failure_; }

    // Everything into `target` (a paragraph's holder).
    void write_inline(pugi::xml_node target) {
        frames_.push_back({target, 0});
        const auto& text = content_.text;
        std::size_t next_marker = find_marker(0);
        for (std::size_t i = 0; i < content_.anchors_.size(); ++i) {
            const std::size_t at = content_.offsets[i];
            // An anchor at a page marker's start goes in front of the page break.
            while (next_marker < at) {
                text_up_to(next_marker);
                page_break();
                pos_ = next_marker + how_.page_marker.size();
                next_marker = find_marker(pos_);
            }
            text_up_to(at);
            anchor(i);
        }
        while (next_marker != std::string::npos) {
            text_up_to(next_marker);
            page_break();
            pos_ = next_marker + how_.page_marker.size();
            next_marker = find_marker(pos_);
        }
        text_up_to(text.size());
        if (!piece_has_content_) {
            new_run();  // an empty last piece is an empty run, as a text without anchors gets
        }
    }

    // Everything into `holder` of a cell, in paragraphs made as text and inline anchors need
    // them.
    void write_cell(pugi::xml_node holder) {
        holder_ = holder;
        const auto& text = content_.text;
        for (std::size_t i = 0; i < content_.anchors_.size(); ++i) {
            const auto& anchor = content_.anchors_[i];
            const std::size_t at = content_.offsets[i];
            if (!is_block_level(anchor.kind)) {
                // A mark that stood between two blocks stays between them, in no paragraph.
                if (anchor.in_cell && after_block_ && frames_.empty() && at <= pos_) {
                    holder_.append_move(carried(anchor.node));
                    continue;
                }
                paragraph();
                text_up_to(at);
                this->anchor(i);
                continue;
            }
            // The paragraph in front of a block: one with content, or an empty one where the
            // cell had a paragraph there.
            if (at > pos_ || anchor.after_paragraph) {
                paragraph();
            }
            text_up_to(at);
            end_paragraph();
            place_block(i);
            after_block_ = true;
            if (anchor.at_separator && pos_ < text.size() && text[pos_] == '\n') {
                ++pos_;
            }
        }
        // A cell may end with a wrapper ending with a paragraph, as Word writes it.
        if (!closed_on_paragraph_ || pos_ < text.size()) {
            paragraph();
            text_up_to(text.size());
            end_paragraph();
        }
    }

  private:
    struct Frame {
        pugi::xml_node target;  // where content goes
        std::size_t opening;    // the opening anchor's index
    };

    static bool is_block_level(Anchor::Kind kind) {
        return kind == Anchor::Kind::block || kind == Anchor::Kind::wrap_open ||
               kind == Anchor::Kind::wrap_close;
    }

    // Puts the cell's block anchor `index` in the holder: a block itself, a wrapper's copy
    // (what follows goes into it), or the end of that copy.
    void place_block(std::size_t index) {
        auto& anchor = content_.anchors_[index];
        closed_on_paragraph_ = false;
        switch (anchor.kind) {
            case Anchor::Kind::wrap_open:
                wrappers_.push_back({holder_, index});
                holder_ = shell(index, holder_);
                break;
            case Anchor::Kind::wrap_close: {
                const auto last = holder_.last_child();
                // (a paragraph after it would take the "\n" of its separator)
                closed_on_paragraph_ =
                    !anchor.at_separator && last && xml::is(names(), last, xml::kW, "p");
                anchor.node = content_.anchors_[wrappers_.back().opening].node;
                holder_ = wrappers_.back().target;
                wrappers_.pop_back();
                break;
            }
            default:
                holder_.append_move(carried(anchor.node));
                break;
        }
    }

    std::size_t find_marker(std::size_t from) const {
        if (how_.page_marker.empty()) {
            return std::string::npos;
        }
        return content_.text.find(how_.page_marker, from);
    }

    void paragraph() {
        if (!frames_.empty()) {
            return;
        }
        frames_.push_back({xml::append(names(), holder_, xml::kW, "p"), 0});
        paragraph_has_run_ = false;
        after_block_ = false;
        closed_on_paragraph_ = false;
    }
    // A paragraph of the cell always holds a run, as Cell::set_text writes one.
    void end_paragraph() {
        if (!frames_.empty() && !paragraph_has_run_) {
            new_run();
        }
        frames_.clear();
        forget_runs();
    }

    pugi::xml_node target() const { return frames_.back().target; }

    // `node`, given the namespace declarations in scope at it from the elements between it and
    // the paragraph or cell (its run, the containers and tracked changes around it), so it
    // reads the same wherever it moves inside them.
    pugi::xml_node carried(pugi::xml_node node) const {
        if (node.type() == pugi::node_element) {
            declare_scope(node, node.parent());
        }
        return node;
    }
    // Puts on `node` the declarations of `from` and its ancestors up to the paragraph or cell
    // that `node` does not make itself; closer ones win. Each was made below the part's root
    // already, so the shortcuts of the part's namespace context (xml_names.h) still hold.
    void declare_scope(pugi::xml_node node, pugi::xml_node from) const {
        for (auto up = from; up && up != home_; up = up.parent()) {
            for (auto attribute : up.attributes()) {
                const std::string_view name = attribute.name();
                if ((name == "xmlns" || name.starts_with("xmlns:")) &&
                    !node.attribute(attribute.name())) {
                    node.append_attribute(attribute.name()).set_value(attribute.value());
                }
            }
        }
    }

    void forget_runs() {
        text_run_ = {};
        object_run_ = {};
        object_source_ = {};
    }

    Run new_run() {
        Run run(part_, xml::append(names(), target(), xml::kW, "r"));
        paragraph_has_run_ = true;
        piece_has_content_ = true;
        format(run);
        forget_runs();
        return run;
    }

    void text_up_to(std::size_t end) {
        if (end <= pos_) {
            return;
        }
        pugi::xml_node node = xml::append(names(), target(), xml::kW, "r");
        // Checked whole, and the part marked changed, before writing began.
        append_run_text(names(), node, std::string_view(content_.text).substr(pos_, end - pos_));
        Run run(part_, node);
        if (hidden_) {
            run.set_hidden();
        }
        pos_ = end;
        paragraph_has_run_ = true;
        piece_has_content_ = true;
        format(run);
        forget_runs();
        if (!hidden_) {
            text_run_ = node;  // a page break may end it; a hidden run would hide the break
        }
    }

    void page_break() {
        Run run = text_run_ ? Run(part_, text_run_) : new_run();
        try {
            if (!failure_) {
                how_.on_page_break(run);
            } else {
                run.add_break(BreakType::page);
            }
        } catch (...) {
            failure_ = std::current_exception();
            run.add_break(BreakType::page);
        }
        forget_runs();
        piece_has_content_ = false;
    }

    // The caller's formatting; after a failure the rest is written without it.
    void format(Run& run) {
        if (!how_.on_run || failure_) {
            return;
        }
        try {
            how_.on_run(run);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    void anchor(std::size_t index) {
        auto& anchor = content_.anchors_[index];
        if (anchor.kind == Anchor::Kind::hidden || anchor.kind == Anchor::Kind::shown) {
            hidden_ = anchor.kind == Anchor::Kind::hidden;
            forget_runs();
            return;
        }
        piece_has_content_ = true;
        switch (anchor.kind) {
            case Anchor::Kind::object:
                object(anchor);
                return;
            case Anchor::Kind::mark:
                target().append_move(carried(anchor.node));
                break;
            case Anchor::Kind::open:
                open(index);
                break;
            case Anchor::Kind::close:
                anchor.node = content_.anchors_[frames_.back().opening].node;
                frames_.pop_back();
                break;
            case Anchor::Kind::block:
            case Anchor::Kind::wrap_open:
            case Anchor::Kind::wrap_close:
            case Anchor::Kind::hidden:
            case Anchor::Kind::shown:
                break;  // write_cell places blocks; hiding is followed above
        }
        forget_runs();
    }

    // An object goes into a run of its own, with its former run's properties; objects that
    // came from one run and follow one another share one.
    void object(Anchor& anchor) {
        if (object_run_ && object_source_ == anchor.run) {
            object_run_.append_move(carried(anchor.node));
            anchor.run = object_run_;
            return;
        }
        const auto source = anchor.run;
        pugi::xml_node node = xml::append(names(), target(), xml::kW, "r");
        for (auto attribute : source.attributes()) {
            node.append_copy(attribute);
        }
        if (const auto properties = xml::child(names(), source, xml::kW, "rPr")) {
            auto copy = node.append_copy(properties);
            for (auto change : xml::children(names(), copy, xml::kW, "rPrChange").to_vector()) {
                copy.remove_child(change);
            }
        }
        node.append_move(carried(anchor.node));
        paragraph_has_run_ = true;
        Run run(part_, node);
        format(run);
        forget_runs();
        object_run_ = node;
        object_source_ = source;
        anchor.run = node;
    }

    // A container is written as a new element of its name and attributes holding its own
    // property elements; what follows goes inside until its closing anchor.
    void open(std::size_t index) { frames_.push_back({shell(index, target()), index}); }

    // Appends to `parent` a copy of the container that anchor `index` opens, with its own
    // properties but none of its content; the anchor refers to the copy from now on. Returns
    // where the content goes.
    pugi::xml_node shell(std::size_t index, pugi::xml_node parent) {
        auto& anchor = content_.anchors_[index];
        const auto original = anchor.node;
        auto shell = parent.append_child(original.name());
        for (auto attribute : original.attributes()) {
            shell.append_copy(attribute);
        }
        declare_scope(shell, original.parent());
        for (auto child = original.first_child(); child;) {
            const auto next = child.next_sibling();
            if (role_of(names(), child) == Role::properties) {
                shell.append_move(child);
            }
            child = next;
        }
        auto inside = shell;
        if (is_content_control(names(), original)) {
            const auto content = xml::child(names(), original, xml::kW, "sdtContent");
            inside = content ? shell.append_child(content.name())
                             : xml::append(names(), shell, xml::kW, "sdtContent");
            for (auto attribute : content.attributes()) {
                inside.append_copy(attribute);
            }
        }
        anchor.node = shell;
        return inside;
    }

    xml::Namespaces& names() const { return *part_.names; }

    PartRef part_;
    InlineContent& content_;
    const InlineWrite& how_;
    pugi::xml_node home_;
    pugi::xml_node holder_;
    std::vector<Frame> frames_;
    std::size_t pos_ = 0;
    bool piece_has_content_ = false;
    bool paragraph_has_run_ = false;
    pugi::xml_node text_run_;           // the text run written last, nothing after it yet
    pugi::xml_node object_run_;         // the object run written last, nothing after it yet
    pugi::xml_node object_source_;      // the run its objects came from
    std::exception_ptr failure_;        // the first exception of a hook
    bool hidden_ = false;               // text goes into hidden runs
    bool after_block_ = false;          // a cell's block was written last, no paragraph since
    std::vector<Frame> wrappers_;       // a cell's wrappers being written: the holders around them
    bool closed_on_paragraph_ = false;  // a wrapper ending with a paragraph was closed last
};

namespace {

// Moves each offset that falls inside an occurrence of `whole` to the occurrence's end.
void keep_whole(std::string_view text, std::string_view whole, std::vector<std::size_t>& offsets) {
    if (whole.empty()) {
        return;
    }
    std::size_t i = 0;
    for (auto at = text.find(whole); at != std::string_view::npos && i < offsets.size();
         at = text.find(whole, at + whole.size())) {
        while (i < offsets.size() && offsets[i] <= at) {
            ++i;
        }
        for (; i < offsets.size() && offsets[i] < at + whole.size(); ++i) {
            offsets[i] = at + whole.size();
        }
    }
}

}  // namespace

void InlineContent::write_paragraph(PartRef part, pugi::xml_node paragraph,
                                    const InlineWrite& how) {
    check_xml_text(text, "text", true);
    keep_whole(text, how.page_marker, offsets);
    keep_whole(text, how.keep_whole, offsets);
    part.parts->mark_changed(paragraph);
    auto holder = paragraph.append_child(kHolderName);
    Writer writer(part, *this, how, paragraph);
    writer.write_inline(holder);
    replace_content(*part.names, paragraph, holder, "pPr");
    if (writer.failure()) {
        std::rethrow_exception(writer.failure());
    }
}

void InlineContent::write_cell(PartRef part, pugi::xml_node cell,
                               std::string_view keep_whole_text) {
    check_xml_text(text, "text", true);
    keep_whole(text, keep_whole_text, offsets);
    part.parts->mark_changed(cell);
    auto holder = cell.append_child(kHolderName);
    const InlineWrite how{};
    Writer(part, *this, how, cell).write_cell(holder);
    replace_content(*part.names, cell, holder, "tcPr");
}

}  // namespace docweave::wordml
