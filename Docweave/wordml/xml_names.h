// Namespace-aware access to pugixml trees.
//
// pugixml keeps qualified names ("w:p") as written and knows nothing of namespaces, while OOXML
// producers may bind the WordprocessingML namespace to any prefix ("w", "ns0", or the default
// namespace). Everything in the layer therefore matches elements and attributes by expanded name
// (namespace URI + local name), resolving a prefix through the xmlns declarations in scope at
// the element with the help of the tree's namespace context (Namespaces, passed to every
// lookup: no state is kept anywhere else), and creates new elements and attributes with whatever
// prefix is already bound to the wanted namespace (declaring the usual one on the part's root
// element only when none is).
//
// Only element nodes count as children here; text and whitespace nodes are skipped. Nothing in
// this file loads entities or DTDs: parse() rejects a DOCTYPE outright.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace docweave::wordml::xml {

inline constexpr std::string_view kW =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kWp =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr std::string_view kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr std::string_view kXml = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kContentTypes =
    "http://schemas.openxmlformats.org/package/2006/content-types";

// Parse flags of every part and markup text: keep whitespace-only text (a w:t of one blank is
// content), the XML declaration, comments and processing instructions, so untouched markup
// writes back as it was read.
inline constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata |
                                        pugi::parse_declaration | pugi::parse_doctype |
                                        pugi::parse_comments | pugi::parse_pi;

// Parses `text` into `doc` (in place: `text` must outlive `doc` and is modified). `what` names
// the source in messages ("word/document.xml of /x/a.docx"). Throws DocweaveError on malformed
// XML (with the parser's description and byte offset) and on a DOCTYPE declaration, which no
// OOXML part may carry.
void parse_in_place(pugi::xml_document& doc, std::string& text, std::string_view what);
// Same, for text the caller keeps (copied into the document).
void parse(pugi::xml_document& doc, std::string_view text, std::string_view what);

// The namespace context of one tree: what the lookups below need besides an element to resolve
// its prefixes quickly. OOXML producers declare every namespace on a part's root element (often
// thirty of them) and seldom another below it, so nearly every prefix means what the root binds
// it to. The context reads the root's declarations into a table when it is made and, from the
// text the tree was parsed in place from, learns which prefixes some element below the root
// declares (every "xmlns" after the root's start tag there: parsing in place leaves names as
// written; a text that merely mentions "xmlns:w" only costs "w" the shortcut). A prefix no
// element below declares means what the root binds it to everywhere, so its lookup is a search
// of the table; the prefix the root binds to the WordprocessingML namespace costs one compare.
// Other prefixes, and every prefix of a context made without the text, are resolved by walking
// up the declarations from the element (correct, slower).
//
// The lookups give the same answers with or without a context's shortcuts, as long as the
// tree's declarations change only through the functions below (which declare new prefixes on
// the root element and record them here) or by copying declarations the tree already held to
// elements below the root. Code that may change declarations any other way calls
// drop_shortcuts() first. The context refers to its tree and must not outlive it; it cannot be
// copied or moved, since handles point at it. Thread rule: a tree and its context are used by
// one thread at a time, as pugixml requires of the tree anyway; any number of trees with their
// contexts on any threads.
class Namespaces {
  public:
    // `parsed_text`: the buffer `tree` was just parsed in place from, or empty (any other text
    // is ignored as if empty).
    explicit Namespaces(pugi::xml_document& tree, std::string_view parsed_text = {});
    // The context of `copy`, a deep copy (pugi::xml_document::reset) of the tree `original`
    // serves: it knows what `original` knew then, its root's bindings read from the copy.
    Namespaces(pugi::xml_document& copy, const Namespaces& original);
    Namespaces(const Namespaces&) = delete;
    Namespaces& operator=(const Namespaces&) = delete;

    // URI bound to `prefix` in scope at `element`, an element of the tree ("" = the default
    // namespace; "xml" is always bound). Empty when unbound. The text is the declaration's own,
    // valid while that declaration stays as it is.
    std::string_view uri_of(pugi::xml_node element, std::string_view prefix) const;
    // A non-empty prefix the root binds to `uri` that no element below redeclares, so it means
    // `uri` everywhere; nullopt when there is none or the context does not know.
    std::optional<std::string_view> root_prefix_for(std::string_view uri) const;
    // Declares `prefix` for `uri` on the root element of the tree holding `element` and records
    // the declaration.
    void declare_on_root(pugi::xml_node element, std::string_view prefix, std::string_view uri);
    // From now on every lookup walks the declarations as they then stand: for a tree whose
    // declarations may change behind the context's back.
    void drop_shortcuts();

  private:
    struct Binding {
        std::string_view prefix;
        std::string_view uri;
    };
    void read_root_bindings();
    void learn_scope(std::string_view parsed_text);
    bool declared_below(std::string_view prefix) const;
    std::string_view root_uri(std::string_view prefix) const;
    std::string_view walk(pugi::xml_node element, std::string_view prefix) const;

    pugi::xml_node root_;                      // the tree's root element
    bool root_known_ = true;                   // root_bindings_ holds the root's declarations
    std::vector<Binding> root_bindings_;       // in the order written
    bool scope_known_ = false;                 // declared_below_ is known
    std::vector<std::string> declared_below_;  // prefixes some element below the root declares
    bool main_known_ = false;                  // main_prefix_ means kW everywhere
    std::string_view main_prefix_;
};

// XML text parsed in place (parse_in_place) together with the context of its tree: how the
// layer holds a part, and markup it reads on its own. Copyable (a deep copy: the copy's tree
// owns its strings and shares nothing with the original), not assignable or movable.
struct Tree {
    // Throws like parse_in_place.
    Tree(std::string xml_text, std::string_view what);
    // Copies the tree as it stands, changes included, without parsing anything again. Reads
    // `original` only, so several threads may copy one tree that none of them changes.
    Tree(const Tree& original);
    Tree& operator=(const Tree&) = delete;

    std::string text;  // the buffer the tree points into (empty in a copy)
    pugi::xml_document document;
    Namespaces names;
};

// Throws DocweaveError naming `what` when an element or attribute below `root` (root included)
// uses a namespace prefix that no declaration in scope binds.
void check_prefixes(const Namespaces& names, pugi::xml_node root, std::string_view what);

// Writes a node or document exactly as held: no indentation, no added declaration.
// `expected_size` (the size the text had when read, say) only sizes the buffer up front; the
// text is the same whatever it is.
std::string to_string(const pugi::xml_node& node, std::size_t expected_size = 0);

std::string_view local_name(std::string_view qualified_name);
std::string_view prefix_of(std::string_view qualified_name);

// Every function below takes the context of the tree its nodes are in: readers a const one,
// writers (which may declare a prefix on the root element) one they may change.

// URI bound to `prefix` in scope at `element` (Namespaces::uri_of).
std::string_view namespace_of_prefix(const Namespaces& names, pugi::xml_node element,
                                     std::string_view prefix);
// The element's own namespace URI (empty when its prefix is unbound).
std::string_view namespace_of(const Namespaces& names, pugi::xml_node element);

// An element's namespace URI and local name, from one reading of its name: for the walks that
// sort every node they meet by name.
struct ExpandedName {
    std::string_view uri;  // empty when the prefix is unbound
    std::string_view local;
    // Whether the namespace is `wanted` (the main namespace answers with kW itself, which is
    // told without comparing the texts).
    bool in(std::string_view wanted) const {
        return (uri.data() == wanted.data() && uri.size() == wanted.size()) || uri == wanted;
    }
};
ExpandedName expanded_name(const Namespaces& names, pugi::xml_node element);

// Whether `node` is an element named {uri}local.
bool is(const Namespaces& names, pugi::xml_node node, std::string_view uri, std::string_view local);

// First element child named {uri}local, or an empty node.
pugi::xml_node child(const Namespaces& names, pugi::xml_node parent, std::string_view uri,
                     std::string_view local);

// The element children of a parent named {uri}local, in order, found while iterating (nothing
// is collected up front). Valid while the context and `local`'s text live; iterating after the
// parent's children changed sees them as they then are.
class ChildElements {
  public:
    class iterator {
      public:
        using value_type = pugi::xml_node;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;
        using pointer = void;
        using reference = pugi::xml_node;

        iterator() = default;
        pugi::xml_node operator*() const { return node_; }
        iterator& operator++() {
            node_ = range_->first_from(node_.next_sibling());
            return *this;
        }
        iterator operator++(int) {
            auto before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }

      private:
        friend class ChildElements;
        iterator(const ChildElements* range, pugi::xml_node node) : range_(range), node_(node) {}
        const ChildElements* range_ = nullptr;
        pugi::xml_node node_;
    };

    ChildElements(const Namespaces& names, pugi::xml_node parent, std::string_view uri,
                  std::string_view local)
        : names_(&names), parent_(parent), uri_(uri), local_(local) {}

    iterator begin() const { return {this, first_from(parent_.first_child())}; }
    iterator end() const { return {this, {}}; }
    bool empty() const { return begin() == end(); }
    std::vector<pugi::xml_node> to_vector() const { return {begin(), end()}; }

  private:
    pugi::xml_node first_from(pugi::xml_node node) const;

    const Namespaces* names_;
    pugi::xml_node parent_;
    std::string_view uri_;
    std::string_view local_;
};

// Element children named {uri}local, in order.
ChildElements children(const Namespaces& names, pugi::xml_node parent, std::string_view uri,
                       std::string_view local);
// Every element below `root` (not `root` itself) named {uri}local, in document order.
std::vector<pugi::xml_node> descendants(const Namespaces& names, pugi::xml_node root,
                                        std::string_view uri, std::string_view local);

// The attribute {uri}local of `element` (prefixed attributes only: unprefixed attributes are in
// no namespace), or an empty attribute.
pugi::xml_attribute attribute(const Namespaces& names, pugi::xml_node element, std::string_view uri,
                              std::string_view local);
// Its value, "" when absent.
std::string_view attribute_value(const Namespaces& names, pugi::xml_node element,
                                 std::string_view uri, std::string_view local);
// Sets {uri}local on `element`, creating it with a bound prefix when absent.
void set_attribute(Namespaces& names, pugi::xml_node element, std::string_view uri,
                   std::string_view local, std::string_view value);
void remove_attribute(const Namespaces& names, pugi::xml_node element, std::string_view uri,
                      std::string_view local);

// A non-empty prefix bound to `uri` at `element`; when none is, declares the usual prefix for
// that namespace (w, r, wp, a, pic, or "ns" + a number if that one is taken) on the root element
// of the tree, where it is in scope everywhere.
std::string prefix_for(Namespaces& names, pugi::xml_node element, std::string_view uri);
// Qualified name to create {uri}local under `parent`; uses the default namespace when it is
// `uri`, else prefix_for().
std::string element_name(Namespaces& names, pugi::xml_node parent, std::string_view uri,
                         std::string_view local);

// Appends / prepends a new element {uri}local to `parent`.
pugi::xml_node append(Namespaces& names, pugi::xml_node parent, std::string_view uri,
                      std::string_view local);
pugi::xml_node prepend(Namespaces& names, pugi::xml_node parent, std::string_view uri,
                       std::string_view local);
pugi::xml_node insert_before(Namespaces& names, pugi::xml_node parent, pugi::xml_node before,
                             std::string_view uri, std::string_view local);

// The child {uri}local of `parent`, created when absent at the place the schema's sequence
// gives it: `order` lists the local names of `parent`'s children (all in `uri`) in schema
// order; the new child goes before the first existing child that comes later in `order`, else
// at the end. Word rejects property elements out of order, so every property writer uses this.
pugi::xml_node ensure_child(Namespaces& names, pugi::xml_node parent, std::string_view uri,
                            std::string_view local, std::span<const std::string_view> order);

// Removes every child node of `parent` (text nodes included) except the element children named
// {uri}keep_local.
void remove_children_except(const Namespaces& names, pugi::xml_node parent, std::string_view uri,
                            std::string_view keep_local);

// The element written out as text with every namespace declaration in scope at it added to its
// start tag (those it does not carry itself), so the text parses on its own. Reads the
// declarations themselves, so it needs no context.
std::string markup_with_namespaces(pugi::xml_node element);

}  // namespace docweave::wordml::xml
