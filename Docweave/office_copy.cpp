/*
 * Strips a package, in place, of links, fields and parts that would make an office program fetch
 * outside content or run code, and returns a report line for what it took out. strip_for_office
 * first follows the relationships from the package root, dropping unwanted ones and noting their
 * ids by source part. PartCleaner then removes from the reached XML parts what used those ids,
 * along with fetching fields and addresses. Last, parts that were not reached are removed, and
 * their content type overrides with them. The order matters: cleaning needs the complete id sets,
 * and removal needs the complete set of reached parts.
 */
#include "Docweave/office_copy.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>

#include "Docweave/package/part_names.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave {
namespace {

namespace xml = wordml::xml;

constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kVml = "urn:schemas-microsoft-com:vml";
constexpr std::string_view kOffice = "urn:schemas-microsoft-com:office:office";
constexpr std::string_view kPlainText = "text/plain";
// Longest target text quoted in a report line.
constexpr std::size_t kQuotedTarget = 120;
// Fields whose instruction fetches a file, an address or another program's data.
constexpr std::string_view kFetchingFields[] = {"INCLUDETEXT", "INCLUDEPICTURE", "LINK", "DDE",
                                                "DDEAUTO"};
// Internal relationships (by the tail of their type) that carry code, or content the office
// would fetch more from; altChunk is dropped unless its part is plain text.
constexpr std::string_view kDroppedInternal[] = {
    "vbaProject",       "wordVbaData", "control",    "activeXControlBinary",
    "attachedTemplate", "frame",       "subDocument"};
constexpr std::string_view kAltChunk = "aFChunk";
// The one kind of external relationship that is kept.
constexpr std::string_view kHyperlink = "hyperlink";
// Elements that go whole with their relationship (or always, for the settings that name a
// template or frames).
constexpr std::string_view kDroppedWithRelationship[] = {"altChunk", "subDoc", "control"};
constexpr std::string_view kDroppedAlways[] = {"attachedTemplate", "frameset"};
// A part is read for fields and addresses only when its text holds one of these.
constexpr std::string_view kWorthParsing[] = {"instr", "attachedTemplate", "frameset", "href",
                                              "src="};

// Relationship types are compared by the word after the last slash, so the same kind matches
// whatever namespace address stands before it. A type without a slash is taken whole.
std::string type_tail(std::string_view type) {
    const auto slash = type.rfind('/');
    return std::string(slash == std::string_view::npos ? type : type.substr(slash + 1));
}

bool one_of(std::string_view word, std::span<const std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A target as a report line quotes it: control characters shown as "?", long ones cut.
std::string shown(std::string_view text) {
    std::string shown;
    for (const char c : text.substr(0, kQuotedTarget)) {
        shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    return "\"" + shown + (text.size() > kQuotedTarget ? "...\"" : "\"");
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The field's keyword: the first word of its instruction, in capitals.
std::string field_keyword(std::string_view instruction) {
    const auto start = instruction.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return {};
    }
    // A backslash or quote ends the keyword as white space does, so a switch or argument written
    // straight after it is not taken in: includetext"a.docx" gives INCLUDETEXT.
    const auto end = instruction.find_first_of(" \t\r\n\\\"", start);
    return upper(instruction.substr(start, end == std::string_view::npos ? end : end - start));
}

bool fetches(std::string_view instruction) {
    // The whole keyword must match, so HYPERLINK is not taken for LINK.
    return one_of(field_keyword(instruction), kFetchingFields);
}

// The content types of the package: overrides by part name (without the leading "/"), defaults
// by lower-case extension.
class ContentTypes {
  public:
    explicit ContentTypes(const Package& package) {
        // Without this part tree_ stays null and both maps stay empty: of() then returns an empty
        // type, and without_overrides_of returns nullopt.
        if (!package.has_part(kContentTypesPart)) {
            return;
        }
        tree_ = std::make_unique<xml::Tree>(package.read_part(kContentTypesPart),
                                            std::string(kContentTypesPart));
        for (const auto item : tree_->document.document_element().children()) {
            const auto name = xml::expanded_name(tree_->names, item);
            if (!name.in(xml::kContentTypes)) {
                continue;
            }
            if (name.local == "Override") {
                std::string_view part = item.attribute("PartName").value();
                part.remove_prefix(part.starts_with('/') ? 1 : 0);
                overrides_[std::string(part)] = item.attribute("ContentType").value();
            } else if (name.local == "Default") {
                // Keyed by the extension in capitals, which is how of() looks it up, so "PNG" and
                // "png" are the same.
                defaults_[upper(item.attribute("Extension").value())] =
                    item.attribute("ContentType").value();
            }
        }
    }

    // An override for the exact part name wins over the default of its extension. An empty result
    // means an unknown type; strip_for_office then leaves the part's content unparsed, and drops
    // an altChunk that points to it.
    std::string of(const std::string& part) const {
        if (const auto found = overrides_.find(part); found != overrides_.end()) {
            return found->second;
        }
        const auto dot = part.rfind('.');
        const auto found = dot == std::string::npos
                               ? defaults_.end()
                               : defaults_.find(upper(std::string_view(part).substr(dot + 1)));
        return found == defaults_.end() ? std::string() : found->second;
    }

    // Drops the overrides of parts that are gone; the new text, or nullopt when none was.
    std::optional<std::string> without_overrides_of(const std::set<std::string>& gone) {
        if (!tree_) {
            return std::nullopt;
        }
        // Collected first and removed afterwards, because removing a node during the loop would
        // break the iteration.
        std::vector<pugi::xml_node> dropped;
        for (const auto item : tree_->document.document_element().children()) {
            std::string_view part = item.attribute("PartName").value();
            part.remove_prefix(part.starts_with('/') ? 1 : 0);
            // Default elements have no PartName, so their name is empty and they stay.
            if (!part.empty() && gone.contains(std::string(part))) {
                dropped.push_back(item);
            }
        }
        for (const auto item : dropped) {
            item.parent().remove_child(item);
        }
        // With nullopt the caller writes nothing, and the part keeps its bytes as they were.
        return dropped.empty() ? std::nullopt
                               : std::optional(xml::to_string(tree_->document, tree_->text.size()));
    }

  private:
    // Kept after the constructor so that overrides can be taken out of the same tree later. The
    // maps are not updated then.
    std::unique_ptr<xml::Tree> tree_;
    std::map<std::string, std::string> overrides_;
    std::map<std::string, std::string> defaults_;
};

// What happens to one XML part: the relationship ids of its own that were dropped.
struct PartWork {
    // Can be empty: having an entry at all is what marks a part as reached.
    std::set<std::string> dropped_ids;
};

// Walks one part's tree: fields that fetch become their results, dropped relationships leave no
// attribute or element that names them, addresses in VML go. Returns true when it changed.
class PartCleaner {
  public:
    // The tree, the id set and the report are held by reference and must outlive the cleaner.
    PartCleaner(xml::Tree& tree, const std::set<std::string>& dropped_ids, std::string part,
                std::vector<std::string>& report)
        : tree_(tree), dropped_ids_(dropped_ids), part_(std::move(part)), report_(report) {}

    // The walk only notes which elements are to go; they are moved and removed once it is over, so
    // it does not lose its place. Attributes are removed during the walk.
    bool clean() {
        visit(tree_.document.document_element());
        for (const auto node : unwrapped_) {
            auto parent = node.parent();
            // Moves the first child in front of the wrapper until none is left, which keeps the
            // order: children a and b end up as a, b, wrapper. Then the empty wrapper can be
            // removed without losing the field's result.
            while (auto child = node.first_child()) {
                parent.insert_move_before(child, node);
            }
        }
        for (const auto node : unwrapped_) {
            node.parent().remove_child(node);
        }
        for (auto it = removed_.rbegin(); it != removed_.rend(); ++it) {
            if (auto parent = it->parent()) {
                parent.remove_child(*it);
            }
        }
        return changed_;
    }

  private:
    // An entry of the stack fields_, whose last element is the innermost open field. Fields can
    // nest, in an instruction or in a result.
    struct OpenField {
        std::string instruction;
        bool in_result = false;
        std::vector<pugi::xml_node> markup;  // its begin, instruction text and separator
        bool cleared = false;                // it fetched: its begin and separator are gone
    };

    void note(std::string line) { report_.push_back(std::move(line) + " in " + part_); }

    void remove(pugi::xml_node node) {
        // Only noted here; the node stays in the tree until clean() has finished the walk.
        removed_.push_back(node);
        changed_ = true;
    }

    // The element and everything inside it, in document order.
    void visit(pugi::xml_node element) {
        // A loop in place of recursion, so deeply nested markup does not use up the call stack.
        for (auto node = element; node;) {
            if (node.type() == pugi::node_element && look_at(node) && node.first_child()) {
                node = node.first_child();
                continue;
            }
            // Climbs to the nearest ancestor with a following sibling, but not above the starting
            // element, whose own siblings are not part of the walk.
            while (node && node != element && !node.next_sibling()) {
                node = node.parent();
            }
            if (!node || node == element) {
                break;
            }
            node = node.next_sibling();
        }
    }

    // Handles one element; false when its content need not be visited (it goes whole).
    bool look_at(pugi::xml_node node) {
        const auto name = xml::expanded_name(tree_.names, node);
        if (name.in(xml::kW)) {
            if (one_of(name.local, kDroppedAlways)) {
                note("the w:" + std::string(name.local) + " setting");
                remove(node);
                return false;
            }
            // An element whose relationship was kept, such as an altChunk with plain text, falls
            // through to the attribute check below.
            if (one_of(name.local, kDroppedWithRelationship) && names_dropped(node)) {
                note("a w:" + std::string(name.local) + " element");
                remove(node);
                return false;
            }
            if (name.local == "fldSimple") {
                const std::string_view instruction =
                    xml::attribute_value(tree_.names, node, xml::kW, "instr");
                if (fetches(instruction)) {
                    note("the field " + shown(instruction) + " (its last result kept)");
                    // Only the wrapper goes. The content is the field's last result, and returning
                    // true lets the walk clean it too.
                    unwrapped_.push_back(node);
                    changed_ = true;
                }
                return true;
            }
            if (name.local == "fldChar") {
                field_character(node);
                return false;
            }
            if (name.local == "instrText" || name.local == "delInstrText") {
                // Each open field still in its instruction collects this node, not just the
                // innermost one, so that an outer field that fetches takes the markup nested in
                // its instruction along.
                for (OpenField& field : fields_) {
                    if (!field.in_result) {
                        field.markup.push_back(node);
                    }
                }
                if (!fields_.empty() && !fields_.back().in_result) {
                    // An instruction can be split over several elements, for example "INCLUDE" and
                    // "TEXT a.docx". The pieces are joined here, and the keyword is tested only at
                    // the separator or the end. The text goes to the innermost field alone.
                    fields_.back().instruction += node.text().get();
                }
                return false;
            }
        }
        drop_attributes(node, name.in(kVml));
        return true;
    }

    // Looks at any attribute in the relationships namespace, whatever its local name. The id must
    // be one that this same part lost.
    bool names_dropped(pugi::xml_node node) const {
        for (const auto attribute : node.attributes()) {
            if (in_relationships_namespace(node, attribute) &&
                dropped_ids_.contains(attribute.value())) {
                return true;
            }
        }
        return false;
    }

    bool in_relationships_namespace(pugi::xml_node node, pugi::xml_attribute attribute) const {
        const std::string_view prefix = xml::prefix_of(attribute.name());
        // The prefix is looked up from the node, as a document may bind any prefix to the
        // namespace. An attribute without a prefix belongs to no namespace.
        return !prefix.empty() && xml::namespace_of_prefix(tree_.names, node, prefix) == xml::kR;
    }

    void drop_attributes(pugi::xml_node node, bool vml) {
        // Gathered first, since removing an attribute would disturb the loop over them.
        std::vector<pugi::xml_attribute> dropped;
        for (const auto attribute : node.attributes()) {
            const std::string_view prefix = xml::prefix_of(attribute.name());
            const std::string_view local = xml::local_name(attribute.name());
            const std::string_view uri = prefix.empty()
                                             ? std::string_view()
                                             : xml::namespace_of_prefix(tree_.names, node, prefix);
            if (uri == xml::kR && dropped_ids_.contains(attribute.value())) {
                note("the link " + std::string(attribute.name()) + " of a " + node.name());
                dropped.push_back(attribute);
            } else if ((uri == kOffice && local == "href") ||
                       (vml && prefix.empty() && local == "src")) {
                note("the address " + shown(attribute.value()) + " of a " + node.name());
                dropped.push_back(attribute);
            }
        }
        for (const auto attribute : dropped) {
            node.remove_attribute(attribute);
            changed_ = true;
        }
    }

    void field_character(pugi::xml_node node) {
        const std::string_view type =
            xml::attribute_value(tree_.names, node, xml::kW, "fldCharType");
        // Runs before the type is looked at, so a separator or end is already in its own field's
        // markup when that field is removed below. A begin reaches only the outer fields here and
        // is added to its own field after the push.
        for (OpenField& field : fields_) {
            if (!field.in_result) {
                field.markup.push_back(node);
            }
        }
        if (type == "begin") {
            fields_.push_back({});
            fields_.back().markup.push_back(node);
            return;
        }
        // A separator or end without an open begin in this part is ignored.
        if (fields_.empty()) {
            return;
        }
        OpenField& field = fields_.back();
        // The separator is the first point where the instruction is complete. A second separator
        // in the same field does nothing.
        if (type == "separate" && !field.in_result) {
            field.in_result = true;
            if (fetches(field.instruction)) {
                note("the field " + shown(field.instruction) + " (its last result kept)");
                // Removes begin, instruction and separator. What follows the separator was not
                // collected in this field's markup, so the result stays as ordinary text.
                for (const auto markup : field.markup) {
                    remove(markup);
                }
                field.markup.clear();
                field.cleared = true;
            }
        } else if (type == "end") {
            // No separator came, so there is no result to keep. The end character is in the markup
            // too, and the field's markup goes completely.
            if (!field.in_result && fetches(field.instruction)) {
                note("the field " + shown(field.instruction) + " (it had no result)");
                for (const auto markup : field.markup) {
                    remove(markup);
                }
            } else if (field.cleared) {
                // The rest of the field's markup went at the separator; an end left alone would
                // have no begin.
                remove(node);
            }
            fields_.pop_back();
        }
    }

    xml::Tree& tree_;
    const std::set<std::string>& dropped_ids_;
    std::string part_;
    std::vector<std::string>& report_;
    std::vector<OpenField> fields_;
    std::vector<pugi::xml_node> unwrapped_;
    std::vector<pugi::xml_node> removed_;
    bool changed_ = false;
};

// A cheap text search that saves parsing parts with nothing to look for. A hit may be a false one,
// since the words can also occur in ordinary text; the parsed tree decides.
bool worth_parsing(std::string_view text) {
    return std::any_of(std::begin(kWorthParsing), std::end(kWorthParsing),
                       [text](std::string_view word) { return text.find(word) != text.npos; });
}

}  // namespace

std::vector<std::string> strip_for_office(Package& package) {
    std::vector<std::string> report;
    ContentTypes content_types(package);
    std::map<std::string, PartWork> reached;  // part name ("" for the package) -> its work
    // Kept from the start, because no relationship leads to the content types part.
    std::set<std::string> kept = {std::string(kContentTypesPart)};
    std::set<std::string> reported;  // dropped parts already named in the report
    std::deque<std::string> pending = {""};
    // Creates the entry of the package itself, where the search begins.
    reached[""];

    while (!pending.empty()) {
        // A copy, since pop_front destroys the element in the queue.
        const std::string source = pending.front();
        pending.pop_front();
        const std::string rels_name =
            source.empty() ? "_rels/.rels" : relationships_part_name(source);
        // A part without relationships leads nowhere further, but it stays in `reached` and is
        // still cleaned below.
        if (!package.has_part(rels_name)) {
            continue;
        }
        // Relationship parts are kept through their source. Those of an unreached source are not
        // visited here, so they are removed with it.
        kept.insert(rels_name);
        xml::Tree rels(package.read_part(rels_name), rels_name);
        std::vector<pugi::xml_node> dropped;
        for (const auto relationship : rels.document.document_element().children()) {
            if (relationship.type() != pugi::node_element) {
                continue;
            }
            const std::string tail = type_tail(relationship.attribute("Type").value());
            const std::string_view target = relationship.attribute("Target").value();
            const bool external =
                std::string_view(relationship.attribute("TargetMode").value()) == "External";
            // An external target is an address and not a part, so the name stays empty and is not
            // followed.
            const std::string part =
                external ? std::string() : resolve_target(folder_of(source), target);
            bool drop = false;
            if (external) {
                drop = tail != kHyperlink;
                if (drop) {
                    report.push_back("the external " + tail + " link " + shown(target) + " in " +
                                     rels_name);
                }
            } else if (one_of(tail, kDroppedInternal) ||
                       (tail == kAltChunk && content_types.of(part) != kPlainText)) {
                drop = true;
                report.push_back("the " + tail + " part " + shown(part) + " in " + rels_name);
                // Remembered so that removing the part later does not add a second line for it.
                // The part itself stays if another, kept relationship reaches it.
                reported.insert(part);
            }
            if (drop) {
                // Stored under the source part, because an id has a meaning only within that
                // part's own relationships.
                reached[source].dropped_ids.insert(relationship.attribute("Id").value());
                dropped.push_back(relationship);
            } else if (!part.empty() && package.has_part(part) && !reached.contains(part)) {
                // The entry is made before the part is queued, so each part is queued once and
                // relationships that form a circle still come to an end.
                reached[part];
                pending.push_back(part);
            }
        }
        if (!dropped.empty()) {
            // Done after the loop above, which would lose its place if its nodes went away.
            for (const auto relationship : dropped) {
                relationship.parent().remove_child(relationship);
            }
            package.write_part(rels_name, xml::to_string(rels.document, rels.text.size()));
        }
    }

    for (const auto& [part, work] : reached) {
        if (part.empty()) {
            continue;
        }
        kept.insert(part);
        const std::string type = content_types.of(part);
        // Matches types such as "application/xml" and those ending in "+xml". Images and other
        // binary parts are kept unread.
        if (!type.ends_with("xml")) {
            continue;
        }
        std::string text = package.read_part(part);
        // A part that lost relationships is parsed whatever its text holds, because attributes
        // naming the dropped ids have to go.
        if (work.dropped_ids.empty() && !worth_parsing(text)) {
            continue;
        }
        xml::Tree tree(std::move(text), part);
        // A part is written back only when the cleaner changed something; the others keep their
        // exact bytes.
        if (PartCleaner(tree, work.dropped_ids, part, report).clean()) {
            package.write_part(part, xml::to_string(tree.document, tree.text.size()));
        }
    }

    std::set<std::string> gone;
    for (const std::string& name : package.part_names()) {
        // Names ending in "/" are folder entries and not parts, so they are left alone.
        if (!kept.contains(name) && !name.ends_with('/')) {
            gone.insert(name);
        }
    }
    // The names were gathered first, so the package does not change while its list is being read.
    // The set also puts the report lines in name order.
    for (const std::string& name : gone) {
        package.remove_part(name);
        if (reported.contains(name)) {
            continue;
        }
        report.push_back("the part " + shown(name) + ", which no relationship reaches");
    }
    // Comes last, when `gone` is complete, so that no override is left naming a part that was
    // removed.
    if (auto text = content_types.without_overrides_of(gone)) {
        package.write_part(kContentTypesPart, std::move(*text));
    }
    return report;
}

}  // namespace docweave
