// Writing inline content: InlineContent::write_paragraph and write_cell put the (changed) text
// and every anchor back into the paragraph or cell, as inline_content.h promises, failures
// included: a text holding a character XML cannot carry changes nothing; a formatting hook that
// throws still leaves the whole content written.
//
// Writing builds the new content inside a holder element appended to the paragraph or cell,
// moving the anchored nodes there, then drops the old content and puts the holder's children in
// its place.
#include "Docweave/wordml/inline_content.h"

#include <exception>
#include <string_view>

#include "Docweave/package/error.h"
#include "Docweave/wordml/content_control.h"
#include "Docweave/wordml/document_parts.h"
#include "Docweave/wordml/inline_roles.h"
#include "Docweave/wordml/run.h"
#include "Docweave/wordml/run_text.h"
#include "Docweave/wordml/xml_names.h"
#include "Docweave/wordml/xml_text.h"

namespace docweave::wordml {

namespace {

using inline_roles::is_content_control;
using inline_roles::Role;
using inline_roles::role_of;

// Name of the element new content is built in; never saved.
constexpr const char* kHolderName = "docweave-holder";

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
