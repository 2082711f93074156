/*
 * Parses XML parts and finds, creates and writes elements and attributes by namespace URI and
 * local name, whatever prefixes a document uses. Lookups go through Namespaces::uri_of, which
 * answers from facts gathered about the root where it can and otherwise climbs the ancestors.
 * Those facts come from the root's attributes and one scan of the parsed text, so they hold only
 * while declarations change through declare_on_root; after other changes drop_shortcuts must be
 * called. Writers ask prefix_for for a usable prefix, which may add a declaration to the root.
 * Recursive walks rely on the depth limit checked at parsing.
 */
#include "Docweave/wordml/xml_names.h"

#include <algorithm>
#include <optional>
#include <set>

#include "Docweave/package/error.h"

namespace docweave::wordml::xml {

namespace {

constexpr std::string_view kXmlnsColon = "xmlns:";
// Real documents nest a few dozen levels (tables in tables, fields, content controls); the
// recursive walks stay far inside a thread's stack at this depth.
constexpr int kMaxElementDepth = 1000;

// Collects the serialized output, which pugixml hands over in pieces.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

// For an attribute name: the prefix it declares ("" for xmlns), or nullopt when it is not a
// namespace declaration.
std::optional<std::string_view> declared_prefix(const char* raw_name) {
    // Most attributes (w:val, w:rsidR ...) are not declarations: tell them by their first
    // letter before measuring the name, since prefix lookups run for every element visited.
    if (raw_name[0] != 'x') {
        return std::nullopt;
    }
    const std::string_view attribute_name = raw_name;
    if (attribute_name == "xmlns") {
        // The default namespace is reported as an empty prefix, which is distinct from nullopt.
        // Callers that compare the result with "" depend on that difference.
        return std::string_view{};
    }
    if (attribute_name.starts_with(kXmlnsColon)) {
        return attribute_name.substr(kXmlnsColon.size());
    }
    return std::nullopt;
}

// Whether new markup may be written under `prefix`. The parser is lax about names, so a
// declaration it took may bind a prefix that cannot start a name ("-", "1") or that holds a
// colon; a name written with it would make the part unreadable or mean another namespace.
bool is_writable_prefix(std::string_view prefix) {
    // An empty prefix is refused too, since an attribute without a prefix is in no namespace. Code
    // that only reads allows the default namespace separately.
    if (prefix.empty() || prefix.find(':') != std::string_view::npos) {
        return false;
    }
    const auto first = static_cast<unsigned char>(prefix.front());
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters. They are let through without
    // checking which character they form.
    return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_' ||
           first >= 0x80;
}

// Equality of two short texts (prefixes, local names) without a library call: the lookups
// compare a few characters for every element they visit.
bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// A qualified name split at its colon: the prefix ("" when none) and the local name, which
// runs to the name's end (not measured).
struct SplitName {
    std::string_view prefix;
    const char* local;
};

// "w:tcPr" gives "w" and "tcPr"; "tcPr" gives "" and "tcPr". Both results point into `name`, so
// they last only as long as the node keeps that name.
SplitName split(const char* name) {
    const char* at = name;
    while (*at != ':' && *at != '\0') {
        ++at;
    }
    if (*at == ':') {
        return {{name, static_cast<std::size_t>(at - name)}, at + 1};
    }
    return {{}, name};
}

// Whether the NUL-terminated `text` is `wanted` (which holds no NUL).
bool spells(const char* text, std::string_view wanted) {
    // A shorter `text` differs at its NUL, which ends the loop before anything behind it is read.
    // The final test rejects longer ones: "tcPr" does not spell "tc".
    std::size_t i = 0;
    for (; i < wanted.size(); ++i) {
        if (text[i] != wanted[i]) {
            return false;
        }
    }
    return text[i] == '\0';
}

// Stops at the topmost element, below the document node, because declarations can only stand on
// elements.
pugi::xml_node root_element(pugi::xml_node node) {
    while (node.parent() && node.parent().type() == pugi::node_element) {
        node = node.parent();
    }
    return node;
}

// Conventional prefixes for namespaces this layer writes, and "ns" for others. It is only a first
// choice: prefix_for adds a number when the prefix is already bound.
std::string_view usual_prefix(std::string_view uri) {
    if (uri == kW) {
        return "w";
    }
    if (uri == kR) {
        return "r";
    }
    if (uri == kWp) {
        return "wp";
    }
    if (uri == kA) {
        return "a";
    }
    if (uri == kPic) {
        return "pic";
    }
    return "ns";
}

// Covers what must be escaped inside double quotes, which is how markup_with_namespaces writes the
// value; an apostrophe or ">" may stay as it is there.
std::string escape_attribute(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void check_parsed(pugi::xml_document& doc, const pugi::xml_parse_result& result,
                  std::string_view what) {
    if (!result) {
        throw DocweaveError(std::string(what) + " is not well-formed XML: " + result.description() +
                            " (at byte " + std::to_string(result.offset) + ")");
    }
    for (auto node : doc.children()) {
        if (node.type() == pugi::node_doctype) {
            throw DocweaveError(std::string(what) +
                                " carries a DOCTYPE declaration, which OOXML parts may not have");
        }
    }
    // pugixml parses without recursion, but the walks over a tree here recurse; a part nested
    // deeper than any real document is refused now rather than overflowing the stack later.
    struct DepthCheck : pugi::xml_tree_walker {
        // The document element has depth 0, so depths 0 to 999 pass. Returning false stops the
        // traversal and makes traverse() return false.
        bool for_each(pugi::xml_node&) override { return depth() < kMaxElementDepth; }
    } depth_check;
    if (!doc.traverse(depth_check)) {
        throw DocweaveError(std::string(what) + " nests elements more than " +
                            std::to_string(kMaxElementDepth) +
                            " levels deep, which no Word document does");
    }
}

}  // namespace

// The tree's names and values point into `text`, which the parser also modifies. The string must
// therefore outlive the tree and must not be changed or reallocated meanwhile.
void parse_in_place(pugi::xml_document& doc, std::string& text, std::string_view what) {
    check_parsed(doc, doc.load_buffer_inplace(text.data(), text.size(), kParseFlags), what);
}

// Here pugixml parses a copy of its own, so `text` may go away afterwards. A Namespaces given that
// text cannot match it to the tree and falls back to climbing.
void parse(pugi::xml_document& doc, std::string_view text, std::string_view what) {
    check_parsed(doc, doc.load_buffer(text.data(), text.size(), kParseFlags), what);
}

// Walks the tree recursively and throws at the first prefix that resolves to no URI, on an element
// or an attribute. Names without a prefix pass, as do the xmlns declarations themselves; "xml"
// passes because uri_of knows it.
void check_prefixes(const Namespaces& names, pugi::xml_node root, std::string_view what) {
    auto check = [&](pugi::xml_node element, std::string_view name) {
        const auto prefix = prefix_of(name);
        if (!prefix.empty() && prefix != "xmlns" && names.uri_of(element, prefix).empty()) {
            throw DocweaveError(std::string(what) + ": namespace prefix \"" + std::string(prefix) +
                                "\" of <" + std::string(name) + "> is not declared");
        }
    };
    auto visit = [&](auto&& self, pugi::xml_node element) -> void {
        check(element, element.name());
        for (auto attribute : element.attributes()) {
            check(element, attribute.name());
        }
        for (auto child : element.children()) {
            if (child.type() == pugi::node_element) {
                self(self, child);
            }
        }
    };
    visit(visit, root);
}

Namespaces::Namespaces(pugi::xml_document& tree, std::string_view parsed_text)
    : root_(tree.document_element()) {
    // Order matters: the search for the main prefix below needs both the root's bindings and the
    // list of prefixes declared further down. If the text could not be scanned, no main prefix is
    // chosen.
    read_root_bindings();
    learn_scope(parsed_text);
    if (!scope_known_) {
        return;
    }
    for (const auto& [prefix, uri] : root_bindings_) {
        // A prefix qualifies only if it means kW throughout the tree: bound so on the root and not
        // declared again below. The root_uri test settles a prefix listed twice, where the first
        // binding counts. An empty prefix is good enough for reading; root_prefix_for sorts it out
        // for writing.
        if (uri == kW && prefix != "xml" && (prefix.empty() || is_writable_prefix(prefix)) &&
            !declared_below(prefix) && root_uri(prefix) == kW) {
            main_known_ = true;
            main_prefix_ = prefix;
            break;
        }
    }
}

// Takes over what the original learned about declarations below the root, so the text needs no
// second scan. The bindings are read from the copy's own root, not taken from the original's.
Namespaces::Namespaces(pugi::xml_document& copy, const Namespaces& original)
    : root_(copy.document_element()),
      root_known_(original.root_known_),
      scope_known_(original.scope_known_),
      declared_below_(original.declared_below_) {
    if (!root_known_) {
        return;  // the original walks every lookup; so does the copy
    }
    read_root_bindings();
    if (!original.main_known_) {
        return;
    }
    // The copy's root declares what the original's did, in the same order.
    for (const auto& binding : root_bindings_) {
        if (binding.prefix == original.main_prefix_) {
            main_known_ = true;
            main_prefix_ = binding.prefix;
            break;
        }
    }
}

void Namespaces::read_root_bindings() {
    for (auto attribute : root_.attributes()) {
        if (const auto prefix = declared_prefix(attribute.name())) {
            root_bindings_.push_back({*prefix, attribute.value()});
        }
    }
}

// Notes each prefix that may be declared below the root, by searching the text for "xmlns" behind
// the root's start tag. A hit in ordinary text is noted as well; that costs only a slower lookup,
// whereas a missed declaration would give a wrong URI. On an early return scope_known_ stays unset
// and lookups climb.
void Namespaces::learn_scope(std::string_view parsed_text) {
    if (!root_ || parsed_text.empty()) {
        return;
    }
    // The root's start tag ends after its last attribute value (or its name); both point into
    // the buffer when the tree was parsed in place from it.
    const auto inside = [&](const char* text) {
        return text >= parsed_text.data() && text <= parsed_text.data() + parsed_text.size();
    };
    const auto last = root_.last_attribute();
    const char* end = last ? last.value() : root_.name();
    if (!inside(end)) {
        return;
    }
    // Moves to the NUL that closes the last value, which lies in the root's start tag. The root's
    // own declarations are thereby left out; finding them would mark their prefixes as declared
    // below and defeat the shortcut.
    end += std::char_traits<char>::length(end);
    if (!inside(end)) {
        return;
    }
    constexpr std::string_view kXmlns = "xmlns";
    const auto is_name_end = [](char c) {
        // The NUL is in the list because parsing in place ends names by overwriting the character
        // after them: "xmlns:w=" has become "xmlns:w" followed by NUL.
        return c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
    };
    for (auto at = parsed_text.find(kXmlns, static_cast<std::size_t>(end - parsed_text.data()));
         at != std::string_view::npos; at = parsed_text.find(kXmlns, at + 1)) {
        auto rest = parsed_text.substr(at + kXmlns.size());
        std::string_view prefix;
        if (!rest.empty() && rest.front() == ':') {
            rest.remove_prefix(1);
            prefix =
                rest.substr(0, std::find_if(rest.begin(), rest.end(), is_name_end) - rest.begin());
        } else if (!rest.empty() && !is_name_end(rest.front())) {
            continue;  // a longer name ("xmlnsx"), not a declaration
        }
        // Kept free of duplicates, since many documents repeat the same declarations and
        // declared_below searches the list from the front on each lookup.
        if (!declared_below(prefix)) {
            declared_below_.emplace_back(prefix);
        }
    }
    scope_known_ = true;
}

bool Namespaces::declared_below(std::string_view prefix) const {
    return std::find(declared_below_.begin(), declared_below_.end(), prefix) !=
           declared_below_.end();
}

// The first binding of a prefix wins. An unknown prefix gives an empty view, the same as one bound
// to an empty URI.
std::string_view Namespaces::root_uri(std::string_view prefix) const {
    for (const auto& binding : root_bindings_) {
        if (binding.prefix == prefix) {
            return binding.uri;
        }
    }
    return {};
}

// The nearest declaration wins, even an empty one, since xmlns="" cancels an outer default
// namespace. At the known root the recorded bindings answer instead of its attributes.
std::string_view Namespaces::walk(pugi::xml_node element, std::string_view prefix) const {
    for (auto node = element; node && node.type() == pugi::node_element; node = node.parent()) {
        if (root_known_ && node == root_) {
            return root_uri(prefix);
        }
        for (auto attribute : node.attributes()) {
            // Attributes that declare nothing give nullopt, which equals no prefix, not even the
            // empty one.
            if (declared_prefix(attribute.name()) == prefix) {
                return attribute.value();
            }
        }
    }
    return {};
}

// Tries the cheapest answer first: the main prefix, then "xml", then the root's bindings, and last
// the climb. The first three don't look at `element`, which is right only because such a prefix
// has one meaning in the whole tree.
std::string_view Namespaces::uri_of(pugi::xml_node element, std::string_view prefix) const {
    if (main_known_ && same(prefix, main_prefix_)) {
        // Returns the constant itself and not the attribute's text, which lets is() succeed on
        // comparing pointers.
        return kW;
    }
    if (prefix == "xml") {
        // XML binds this prefix by definition, so documents need not declare it.
        return kXml;
    }
    if (scope_known_ && !declared_below(prefix)) {
        return root_uri(prefix);
    }
    return walk(element, prefix);
}

std::optional<std::string_view> Namespaces::root_prefix_for(std::string_view uri) const {
    // If the main prefix is empty, the search goes on: a root with both xmlns and xmlns:w bound to
    // kW still yields "w", which attributes need.
    if (main_known_ && uri == kW && !main_prefix_.empty()) {
        return main_prefix_;
    }
    if (!scope_known_) {
        return std::nullopt;
    }
    // Only prefixes that keep their meaning everywhere in the tree qualify, so the caller can use
    // the result on any element without checking what lies between it and the root.
    for (const auto& [prefix, bound] : root_bindings_) {
        if (is_writable_prefix(prefix) && prefix != "xml" && bound == uri &&
            !declared_below(prefix) && root_uri(prefix) == uri) {
            return prefix;
        }
    }
    return std::nullopt;
}

// Writes the declaration on the topmost element above `element` and keeps the recorded bindings in
// step. The caller must have made sure that the prefix is free, as prefix_for does.
void Namespaces::declare_on_root(pugi::xml_node element, std::string_view prefix,
                                 std::string_view uri) {
    auto root = root_element(element);
    const std::string name = std::string(kXmlnsColon) + std::string(prefix);
    auto declaration = root.append_attribute(name.c_str());
    declaration.set_value(uri.data(), uri.size());
    if (!root_known_ || root != root_) {
        return;  // walked: the declaration is read where it stands
    }
    // Read back from the new attribute and not from the arguments, which may refer to the caller's
    // temporary strings; the attribute's text lives in the tree.
    const std::string_view written_name = declaration.name();
    const Binding binding{written_name.substr(kXmlnsColon.size()), declaration.value()};
    root_bindings_.push_back(binding);
    if (scope_known_ && !main_known_ && binding.uri == kW && !declared_below(binding.prefix) &&
        root_uri(binding.prefix) == kW) {
        main_known_ = true;
        main_prefix_ = binding.prefix;
    }
}

// Resets everything together, because uri_of trusts each fact separately. Afterwards lookups other
// than "xml" climb the tree and read the declarations as they stand.
void Namespaces::drop_shortcuts() {
    root_known_ = false;
    root_bindings_.clear();
    scope_known_ = false;
    declared_below_.clear();
    main_known_ = false;
    main_prefix_ = {};
}

namespace {
// Parses inside the initializer of `names`, so the tree exists by the time the Namespaces
// constructor reads its root.
pugi::xml_document& parsed(pugi::xml_document& document, std::string& text, std::string_view what) {
    parse_in_place(document, text, what);
    return document;
}
}  // namespace

// `text` must be filled before `names` is initialized, since that step parses it in place.
// Scanning the same buffer afterwards is what lets learn_scope recognize the tree's pointers.
Tree::Tree(std::string xml_text, std::string_view what)
    : text(std::move(xml_text)), names(parsed(document, text, what), text) {}

namespace {
pugi::xml_document& copied(pugi::xml_document& document, const pugi::xml_document& original) {
    document.reset(original);
    return document;
}
}  // namespace

// reset() copies the nodes along with their strings, so the copy leaves its own `text` empty and
// does not depend on the original's buffer.
Tree::Tree(const Tree& original) : names(copied(document, original.document), original.names) {}

std::string to_string(const pugi::xml_node& node, std::size_t expected_size) {
    StringWriter writer;
    // Room for what filling usually adds, so a large part is written without moving it.
    writer.out.reserve(expected_size + expected_size / 8);
    // Raw format adds no indentation or line breaks, which would otherwise become part of the
    // document's whitespace.
    node.print(writer, "", pugi::format_raw | pugi::format_no_declaration);
    // A member of a local object is not moved by a plain return; without std::move the whole text
    // would be copied.
    return std::move(writer.out);
}

std::string_view local_name(std::string_view qualified_name) {
    const auto colon = qualified_name.find(':');
    return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

std::string_view prefix_of(std::string_view qualified_name) {
    const auto colon = qualified_name.find(':');
    return colon == std::string_view::npos ? std::string_view{} : qualified_name.substr(0, colon);
}

std::string_view namespace_of_prefix(const Namespaces& names, pugi::xml_node element,
                                     std::string_view prefix) {
    return names.uri_of(element, prefix);
}

// An element without a prefix takes the default namespace, since split gives "" and uri_of
// resolves that like any other prefix. Attributes follow a different rule, see attribute().
std::string_view namespace_of(const Namespaces& names, pugi::xml_node element) {
    return names.uri_of(element, split(element.name()).prefix);
}

ExpandedName expanded_name(const Namespaces& names, pugi::xml_node element) {
    const auto name = split(element.name());
    return {names.uri_of(element, name.prefix), name.local};
}

bool is(const Namespaces& names, pugi::xml_node node, std::string_view uri,
        std::string_view local) {
    // The name first: it tells most nodes apart, and nodes without one have "".
    const auto name = split(node.name());
    if (!spells(name.local, local) || node.type() != pugi::node_element) {
        return false;
    }
    const auto found = names.uri_of(node, name.prefix);
    // The context answers the main namespace with kW itself.
    return (found.data() == uri.data() && found.size() == uri.size()) || found == uri;
}

pugi::xml_node child(const Namespaces& names, pugi::xml_node parent, std::string_view uri,
                     std::string_view local) {
    return *children(names, parent, uri, local).begin();
}

// Starts with `node` itself, so it serves both for the first match and, given the next sibling,
// for the following one. Returns an empty node when the siblings run out.
pugi::xml_node ChildElements::first_from(pugi::xml_node node) const {
    while (node && !is(*names_, node, uri_, local_)) {
        node = node.next_sibling();
    }
    return node;
}

ChildElements children(const Namespaces& names, pugi::xml_node parent, std::string_view uri,
                       std::string_view local) {
    return {names, parent, uri, local};
}

// Document order, without `root` itself. The walk continues inside a match, so a table nested in a
// matching table is found too.
std::vector<pugi::xml_node> descendants(const Namespaces& names, pugi::xml_node root,
                                        std::string_view uri, std::string_view local) {
    std::vector<pugi::xml_node> found;
    auto visit = [&](auto&& self, pugi::xml_node parent) -> void {
        for (auto node = parent.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) {
                continue;
            }
            if (is(names, node, uri, local)) {
                found.push_back(node);
            }
            self(self, node);
        }
    };
    visit(visit, root);
    return found;
}

pugi::xml_attribute attribute(const Namespaces& names, pugi::xml_node element, std::string_view uri,
                              std::string_view local) {
    for (auto attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const std::string_view name = attribute.name();
        const auto colon = name.find(':');
        // Names without a prefix are skipped: the default namespace does not apply to attributes,
        // so they can never belong to `uri`.
        if (colon == std::string_view::npos || name.substr(colon + 1) != local) {
            continue;
        }
        const auto prefix = name.substr(0, colon);
        if (prefix != "xmlns" && names.uri_of(element, prefix) == uri) {
            return attribute;
        }
    }
    return {};
}

// A missing attribute and an empty one both give ""; use attribute() where the difference matters.
std::string_view attribute_value(const Namespaces& names, pugi::xml_node element,
                                 std::string_view uri, std::string_view local) {
    return attribute(names, element, uri, local).value();
}

// An existing attribute keeps its place and its prefix and gets the new value. Otherwise one is
// appended, and finding its prefix may add a declaration to the root, which is why `names` is not
// const here.
void set_attribute(Namespaces& names, pugi::xml_node element, std::string_view uri,
                   std::string_view local, std::string_view value) {
    auto found = attribute(names, element, uri, local);
    if (!found) {
        const std::string name =
            (uri == kXml ? std::string("xml") : prefix_for(names, element, uri)) + ":" +
            std::string(local);
        found = element.append_attribute(name.c_str());
    }
    found.set_value(value.data(), value.size());
}

void remove_attribute(const Namespaces& names, pugi::xml_node element, std::string_view uri,
                      std::string_view local) {
    if (auto found = attribute(names, element, uri, local)) {
        element.remove_attribute(found);
    }
}

// Looks for a prefix in three steps: one valid in the whole tree, then one declared on an
// ancestor, and last a new declaration on the root. Returns a string of its own.
std::string prefix_for(Namespaces& names, pugi::xml_node element, std::string_view uri) {
    if (const auto decided = names.root_prefix_for(uri)) {
        return std::string(*decided);
    }
    for (auto node = element; node && node.type() == pugi::node_element; node = node.parent()) {
        for (auto attribute : node.attributes()) {
            const auto declared = declared_prefix(attribute.name());
            // The second lookup guards against shadowing: an outer element may bind "a" to `uri`
            // while a nearer one binds "a" to something else, and then "a" is wrong at `element`.
            if (declared && is_writable_prefix(*declared) && attribute.value() == uri &&
                names.uri_of(element, *declared) == uri) {
                return std::string(*declared);
            }
        }
    }
    const std::string usual(usual_prefix(uri));
    std::string candidate = usual;
    // Numbers the usual prefix until it is unbound at `element`: if "w" already means something
    // else there, "w1" is tried, then "w2".
    for (int n = 1; !names.uri_of(element, candidate).empty(); ++n) {
        candidate = usual + std::to_string(n);
    }
    names.declare_on_root(element, candidate, uri);
    return candidate;
}

std::string element_name(Namespaces& names, pugi::xml_node parent, std::string_view uri,
                         std::string_view local) {
    // Where the default namespace is already `uri`, the new element goes without a prefix, like
    // its surroundings. This works for elements only; attributes go to prefix_for directly.
    if (names.uri_of(parent, {}) == uri) {
        return std::string(local);
    }
    return prefix_for(names, parent, uri) + ":" + std::string(local);
}

pugi::xml_node append(Namespaces& names, pugi::xml_node parent, std::string_view uri,
                      std::string_view local) {
    return parent.append_child(element_name(names, parent, uri, local).c_str());
}

pugi::xml_node prepend(Namespaces& names, pugi::xml_node parent, std::string_view uri,
                       std::string_view local) {
    return parent.prepend_child(element_name(names, parent, uri, local).c_str());
}

pugi::xml_node insert_before(Namespaces& names, pugi::xml_node parent, pugi::xml_node before,
                             std::string_view uri, std::string_view local) {
    if (!before) {
        return append(names, parent, uri, local);
    }
    return parent.insert_child_before(element_name(names, parent, uri, local).c_str(), before);
}

// Returns the existing child wherever it stands, or creates one in front of the first sibling that
// ranks later in `order`. With an order of tcW, gridSpan, vAlign and the children tcW and vAlign,
// a new gridSpan (rank 1) passes tcW (0) and lands before vAlign (2).
pugi::xml_node ensure_child(Namespaces& names, pugi::xml_node parent, std::string_view uri,
                            std::string_view local, std::span<const std::string_view> order) {
    if (auto found = child(names, parent, uri, local)) {
        return found;
    }
    const auto rank_of = [&](std::string_view name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    const auto rank = rank_of(local);
    for (auto node : parent.children()) {
        if (node.type() != pugi::node_element || namespace_of(names, node) != uri) {
            continue;
        }
        const auto other = rank_of(local_name(node.name()));
        // Siblings that are not in `order` get the rank order.size() and decide nothing. If
        // `local` itself is not listed, no sibling can rank later and it is appended.
        if (other < static_cast<std::ptrdiff_t>(order.size()) && other > rank) {
            return insert_before(names, parent, node, uri, local);
        }
    }
    return append(names, parent, uri, local);
}

void remove_children_except(const Namespaces& names, pugi::xml_node parent, std::string_view uri,
                            std::string_view keep_local) {
    for (auto node = parent.first_child(); node;) {
        // Taken before the removal, which destroys the node and its link to the next sibling.
        const auto next = node.next_sibling();
        if (!is(names, node, uri, keep_local)) {
            parent.remove_child(node);
        }
        node = next;
    }
}

// Makes an element's markup readable on its own by adding the declarations it inherits. Ancestors
// are taken from the inside out and the set admits each prefix once, so the element's own
// declaration comes first, then the nearest one, as in the tree.
std::string markup_with_namespaces(pugi::xml_node element) {
    std::set<std::string_view> declared;
    for (auto attribute : element.attributes()) {
        if (auto prefix = declared_prefix(attribute.name())) {
            declared.insert(*prefix);
        }
    }
    std::string declarations;
    for (auto node = element.parent(); node && node.type() == pugi::node_element;
         node = node.parent()) {
        for (auto attribute : node.attributes()) {
            const auto prefix = declared_prefix(attribute.name());
            if (!prefix || !declared.insert(*prefix).second) {
                continue;
            }
            declarations += ' ';
            declarations += attribute.name();
            declarations += "=\"";
            declarations += escape_attribute(attribute.value());
            declarations += '"';
        }
    }
    std::string markup = to_string(element);
    // Position right behind the tag name: one for "<" plus the name's length, so 4 for "<w:p".
    // Each declaration starts with a space, so it fits in front of whatever follows.
    markup.insert(1 + std::string_view(element.name()).size(), declarations);
    return markup;
}

}  // namespace docweave::wordml::xml
