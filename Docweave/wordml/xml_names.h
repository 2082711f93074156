// Namespace-aware access to pugixml trees.
//
// pugixml keeps qualified names ("w:p") as written and knows nothing of namespaces, while OOXML
// producers may bind the WordprocessingML namespace to any prefix ("w", "ns0", or the default
// namespace). Everything in the layer therefore matches elements and attributes by expanded name
// (namespace URI + local name), resolving a prefix through the xmlns declarations in scope at
// the element, and creates new elements and attributes with whatever prefix is already bound to
// the wanted namespace (declaring the usual one on the part's root element only when none is).
//
// Only element nodes count as children here; text and whitespace nodes are skipped. Nothing in
// this file loads entities or DTDs: parse() rejects a DOCTYPE outright.
#pragma once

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

// Throws DocweaveError naming `what` when an element or attribute below `root` (root included)
// uses a namespace prefix that no declaration in scope binds.
void check_prefixes(pugi::xml_node root, std::string_view what);

// The namespace declarations of a tree's root element, kept in a table for the prefix lookups
// that reach the root. OOXML producers declare every namespace there (often thirty of them), so
// nearly every lookup of the layer ends at the root; with the table it costs a short search
// instead of a scan of the root's attributes. The lookups of this file find the table through
// the tree; a tree without one is read the same way, only more slowly.
//
// The table registers itself for `tree` on construction and withdraws on destruction (or on
// withdraw()); it must not outlive the tree. It reads the root's declarations when first asked
// and follows those prefix_for() adds; code that changes declarations any other way calls
// withdraw() first, after which the tree is read without the table. Thread rule: any number of
// tables on any threads; one tree is used by one thread at a time, as pugixml requires anyway.
class RootNamespaces {
  public:
    explicit RootNamespaces(const pugi::xml_document& tree);
    ~RootNamespaces();
    RootNamespaces(const RootNamespaces&) = delete;
    RootNamespaces& operator=(const RootNamespaces&) = delete;

    // URI bound to `prefix` by the root element ("" = the default namespace); empty when the
    // root binds none.
    std::string_view uri_of(std::string_view prefix) const;
    // The (prefix, uri) declarations of the root element, in the order written. The texts are
    // the attributes' own (each NUL-terminated), valid while those attributes stay as they are.
    const std::vector<std::pair<std::string_view, std::string_view>>& declarations() const;
    // Reads the root's declarations again when next asked.
    void refresh() const;

    // Whether the root's binding of `prefix` holds everywhere in the tree, because no element
    // below the root declares that prefix; then a lookup of it goes straight to the table.
    // note_parsed_text() learns the prefixes declared below the root from the buffer the tree
    // was just parsed in place from: every "xmlns" after the root's start tag there (parsing in
    // place leaves names as written; a text that merely mentions "xmlns:w" only costs "w" the
    // shortcut). Until then no prefix has it.
    bool root_decides(std::string_view prefix) const;
    // The root's binding of `prefix` when root_decides(prefix) ("" when the root binds none);
    // nullopt when the tree must be walked. Remembers its last answer: lookups come in long
    // runs of one prefix ("w").
    std::optional<std::string_view> decided_uri(std::string_view prefix) const;
    void note_parsed_text(std::string_view parsed_text);

    // Stops serving lookups for the tree.
    void withdraw();

  private:
    void follow() const;

    const pugi::xml_document& tree_;
    bool scope_known_ = false;
    std::vector<std::string> declared_below_;  // prefixes some element below the root declares
    mutable bool known_ = false;
    mutable std::string last_prefix_;  // decided_uri's last question and answer
    mutable std::optional<std::string_view> last_uri_;
    mutable std::vector<std::pair<std::string_view, std::string_view>> declarations_;
};

// Writes a node or document exactly as held: no indentation, no added declaration.
// `expected_size` (the size the text had when read, say) only sizes the buffer up front; the
// text is the same whatever it is.
std::string to_string(const pugi::xml_node& node, std::size_t expected_size = 0);

std::string_view local_name(std::string_view qualified_name);
std::string_view prefix_of(std::string_view qualified_name);

// URI bound to `prefix` in scope at `element` ("" = the default namespace; "xml" is always
// bound). Empty when unbound.
std::string_view namespace_of_prefix(pugi::xml_node element, std::string_view prefix);
// The element's own namespace URI (empty when its prefix is unbound).
std::string_view namespace_of(pugi::xml_node element);

// Whether `node` is an element named {uri}local.
bool is(pugi::xml_node node, std::string_view uri, std::string_view local);

// First element child named {uri}local, or an empty node.
pugi::xml_node child(pugi::xml_node parent, std::string_view uri, std::string_view local);
// Element children named {uri}local, in order.
std::vector<pugi::xml_node> children(pugi::xml_node parent, std::string_view uri,
                                     std::string_view local);
// Every element below `root` (not `root` itself) named {uri}local, in document order.
std::vector<pugi::xml_node> descendants(pugi::xml_node root, std::string_view uri,
                                        std::string_view local);

// The attribute {uri}local of `element` (prefixed attributes only: unprefixed attributes are in
// no namespace), or an empty attribute.
pugi::xml_attribute attribute(pugi::xml_node element, std::string_view uri, std::string_view local);
// Its value, "" when absent.
std::string_view attribute_value(pugi::xml_node element, std::string_view uri,
                                 std::string_view local);
// Sets {uri}local on `element`, creating it with a bound prefix when absent.
void set_attribute(pugi::xml_node element, std::string_view uri, std::string_view local,
                   std::string_view value);
void remove_attribute(pugi::xml_node element, std::string_view uri, std::string_view local);

// A non-empty prefix bound to `uri` at `element`; when none is, declares the usual prefix for
// that namespace (w, r, wp, a, pic, or "ns" + a number if that one is taken) on the root element
// of the tree, where it is in scope everywhere.
std::string prefix_for(pugi::xml_node element, std::string_view uri);
// Qualified name to create {uri}local under `parent`; uses the default namespace when it is
// `uri`, else prefix_for().
std::string element_name(pugi::xml_node parent, std::string_view uri, std::string_view local);

// Appends / prepends a new element {uri}local to `parent`.
pugi::xml_node append(pugi::xml_node parent, std::string_view uri, std::string_view local);
pugi::xml_node prepend(pugi::xml_node parent, std::string_view uri, std::string_view local);
pugi::xml_node insert_before(pugi::xml_node parent, pugi::xml_node before, std::string_view uri,
                             std::string_view local);

// The child {uri}local of `parent`, created when absent at the place the schema's sequence
// gives it: `order` lists the local names of `parent`'s children (all in `uri`) in schema
// order; the new child goes before the first existing child that comes later in `order`, else
// at the end. Word rejects property elements out of order, so every property writer uses this.
pugi::xml_node ensure_child(pugi::xml_node parent, std::string_view uri, std::string_view local,
                            std::span<const std::string_view> order);

// Removes every child node of `parent` (text nodes included) except the element children named
// {uri}keep_local.
void remove_children_except(pugi::xml_node parent, std::string_view uri,
                            std::string_view keep_local);

// The element written out as text with every namespace declaration in scope at it added to its
// start tag (those it does not carry itself), so the text parses on its own.
std::string markup_with_namespaces(pugi::xml_node element);

}  // namespace docweave::wordml::xml
