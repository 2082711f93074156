#include "Docweave/wordml/xml_names.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>

#include "Docweave/package/error.h"

namespace docweave::wordml::xml {

namespace {

constexpr std::string_view kXmlnsColon = "xmlns:";
// Real documents nest a few dozen levels (tables in tables, fields, content controls); the
// recursive walks stay far inside a thread's stack at this depth.
constexpr int kMaxElementDepth = 1000;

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
        return std::string_view{};
    }
    if (attribute_name.starts_with(kXmlnsColon)) {
        return attribute_name.substr(kXmlnsColon.size());
    }
    return std::nullopt;
}

// The tables of the live trees, found by the tree's document node. Registering and withdrawing
// take the lock exclusively and advance the epoch; each thread remembers its last answer for as
// long as the epoch stays, so the lookups of a fill take no lock at all.
struct TableRegistry {
    std::shared_mutex mutex;
    std::vector<std::pair<const pugi::xml_node_struct*, const RootNamespaces*>> tables;
    std::atomic<std::uint64_t> epoch{1};
};

TableRegistry& registry() {
    static TableRegistry tables;
    return tables;
}

const RootNamespaces* table_of(pugi::xml_node document) {
    struct Remembered {
        const pugi::xml_node_struct* tree = nullptr;
        const RootNamespaces* table = nullptr;
        std::uint64_t epoch = 0;
    };
    thread_local Remembered remembered;
    auto& last = remembered;  // one thread-local lookup
    auto& tables = registry();
    const auto* tree = document.internal_object();
    if (tree == last.tree && tables.epoch.load(std::memory_order_acquire) == last.epoch) {
        return last.table;
    }
    std::shared_lock lock(tables.mutex);
    const auto found = std::find_if(tables.tables.begin(), tables.tables.end(),
                                    [&](const auto& entry) { return entry.first == tree; });
    last = {tree, found == tables.tables.end() ? nullptr : found->second,
            tables.epoch.load(std::memory_order_relaxed)};
    return last.table;
}

pugi::xml_node root_element(pugi::xml_node node) {
    while (node.parent() && node.parent().type() == pugi::node_element) {
        node = node.parent();
    }
    return node;
}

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
        bool for_each(pugi::xml_node&) override { return depth() < kMaxElementDepth; }
    } depth_check;
    if (!doc.traverse(depth_check)) {
        throw DocweaveError(std::string(what) + " nests elements more than " +
                            std::to_string(kMaxElementDepth) +
                            " levels deep, which no Word document does");
    }
}

}  // namespace

void parse_in_place(pugi::xml_document& doc, std::string& text, std::string_view what) {
    check_parsed(doc, doc.load_buffer_inplace(text.data(), text.size(), kParseFlags), what);
}

void parse(pugi::xml_document& doc, std::string_view text, std::string_view what) {
    check_parsed(doc, doc.load_buffer(text.data(), text.size(), kParseFlags), what);
}

void check_prefixes(pugi::xml_node root, std::string_view what) {
    auto check = [&](pugi::xml_node element, std::string_view name) {
        const auto prefix = prefix_of(name);
        if (!prefix.empty() && prefix != "xmlns" && namespace_of_prefix(element, prefix).empty()) {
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

RootNamespaces::RootNamespaces(const pugi::xml_document& tree) : tree_(tree) {
    auto& tables = registry();
    std::unique_lock lock(tables.mutex);
    tables.tables.emplace_back(tree.internal_object(), this);
    tables.epoch.fetch_add(1, std::memory_order_release);
}

RootNamespaces::~RootNamespaces() {
    withdraw();
}

void RootNamespaces::withdraw() {
    auto& tables = registry();
    std::unique_lock lock(tables.mutex);
    std::erase_if(tables.tables, [&](const auto& entry) { return entry.second == this; });
    tables.epoch.fetch_add(1, std::memory_order_release);
}

void RootNamespaces::refresh() const {
    known_ = false;
    last_uri_.reset();
}

void RootNamespaces::follow() const {
    if (known_) {
        return;
    }
    declarations_.clear();
    for (auto attribute : tree_.document_element().attributes()) {
        if (const auto prefix = declared_prefix(attribute.name())) {
            declarations_.emplace_back(*prefix, attribute.value());
        }
    }
    known_ = true;
}

std::string_view RootNamespaces::uri_of(std::string_view prefix) const {
    for (const auto& [declared, uri] : declarations()) {
        if (declared == prefix) {
            return uri;
        }
    }
    return {};
}

std::optional<std::string_view> RootNamespaces::decided_uri(std::string_view prefix) const {
    if (last_uri_ && prefix == last_prefix_) {
        return last_uri_;
    }
    if (!root_decides(prefix)) {
        return std::nullopt;
    }
    last_uri_ = uri_of(prefix);
    last_prefix_ = prefix;
    return last_uri_;
}

const std::vector<std::pair<std::string_view, std::string_view>>& RootNamespaces::declarations()
    const {
    follow();
    return declarations_;
}

bool RootNamespaces::root_decides(std::string_view prefix) const {
    return scope_known_ && std::find(declared_below_.begin(), declared_below_.end(), prefix) ==
                               declared_below_.end();
}

void RootNamespaces::note_parsed_text(std::string_view parsed_text) {
    scope_known_ = false;
    declared_below_.clear();
    last_uri_.reset();
    const auto root = tree_.document_element();
    if (!root) {
        return;
    }
    // The root's start tag ends after its last attribute value (or its name); both point into
    // the buffer when the tree was parsed in place from it.
    const auto inside = [&](const char* text) {
        return text >= parsed_text.data() && text <= parsed_text.data() + parsed_text.size();
    };
    const auto last = root.last_attribute();
    const char* end = last ? last.value() : root.name();
    if (!inside(end)) {
        return;
    }
    end += std::char_traits<char>::length(end);
    if (!inside(end)) {
        return;
    }
    constexpr std::string_view kXmlns = "xmlns";
    const auto is_name_end = [](char c) {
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
        if (std::find(declared_below_.begin(), declared_below_.end(), prefix) ==
            declared_below_.end()) {
            declared_below_.emplace_back(prefix);
        }
    }
    scope_known_ = true;
}

std::string to_string(const pugi::xml_node& node, std::size_t expected_size) {
    StringWriter writer;
    // Room for what filling usually adds, so a large part is written without moving it.
    writer.out.reserve(expected_size + expected_size / 8);
    node.print(writer, "", pugi::format_raw | pugi::format_no_declaration);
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

std::string_view namespace_of_prefix(pugi::xml_node element, std::string_view prefix) {
    if (prefix == "xml") {
        return kXml;
    }
    const auto* table = table_of(element.root());
    if (table) {
        if (const auto uri = table->decided_uri(prefix)) {
            return *uri;
        }
    }
    for (auto node = element; node && node.type() == pugi::node_element; node = node.parent()) {
        if (table && node.parent().type() == pugi::node_document) {
            return table->uri_of(prefix);
        }
        for (auto attribute : node.attributes()) {
            if (declared_prefix(attribute.name()) == prefix) {
                return attribute.value();
            }
        }
    }
    return {};
}

std::string_view namespace_of(pugi::xml_node element) {
    return namespace_of_prefix(element, prefix_of(element.name()));
}

bool is(pugi::xml_node node, std::string_view uri, std::string_view local) {
    return node.type() == pugi::node_element && local_name(node.name()) == local &&
           namespace_of(node) == uri;
}

pugi::xml_node child(pugi::xml_node parent, std::string_view uri, std::string_view local) {
    for (auto node : parent.children()) {
        if (is(node, uri, local)) {
            return node;
        }
    }
    return {};
}

std::vector<pugi::xml_node> children(pugi::xml_node parent, std::string_view uri,
                                     std::string_view local) {
    std::vector<pugi::xml_node> found;
    for (auto node : parent.children()) {
        if (is(node, uri, local)) {
            found.push_back(node);
        }
    }
    return found;
}

std::vector<pugi::xml_node> descendants(pugi::xml_node root, std::string_view uri,
                                        std::string_view local) {
    std::vector<pugi::xml_node> found;
    auto visit = [&](auto&& self, pugi::xml_node parent) -> void {
        for (auto node : parent.children()) {
            if (node.type() != pugi::node_element) {
                continue;
            }
            if (is(node, uri, local)) {
                found.push_back(node);
            }
            self(self, node);
        }
    };
    visit(visit, root);
    return found;
}

pugi::xml_attribute attribute(pugi::xml_node element, std::string_view uri,
                              std::string_view local) {
    for (auto attribute : element.attributes()) {
        const std::string_view name = attribute.name();
        const auto prefix = prefix_of(name);
        if (prefix.empty() || prefix == "xmlns" || local_name(name) != local) {
            continue;
        }
        if (namespace_of_prefix(element, prefix) == uri) {
            return attribute;
        }
    }
    return {};
}

std::string_view attribute_value(pugi::xml_node element, std::string_view uri,
                                 std::string_view local) {
    return attribute(element, uri, local).value();
}

void set_attribute(pugi::xml_node element, std::string_view uri, std::string_view local,
                   std::string_view value) {
    auto found = attribute(element, uri, local);
    if (!found) {
        const std::string name = (uri == kXml ? std::string("xml") : prefix_for(element, uri)) +
                                 ":" + std::string(local);
        found = element.append_attribute(name.c_str());
    }
    found.set_value(std::string(value).c_str());
}

void remove_attribute(pugi::xml_node element, std::string_view uri, std::string_view local) {
    if (auto found = attribute(element, uri, local)) {
        element.remove_attribute(found);
    }
}

std::string prefix_for(pugi::xml_node element, std::string_view uri) {
    const auto* table = table_of(element.root());
    if (table) {
        // A prefix the root binds to `uri` that nothing below redeclares serves everywhere.
        for (const auto& [declared, bound] : table->declarations()) {
            if (!declared.empty() && bound == uri && table->root_decides(declared)) {
                return std::string(declared);
            }
        }
    }
    for (auto node = element; node && node.type() == pugi::node_element; node = node.parent()) {
        if (table && node.parent().type() == pugi::node_document) {
            for (const auto& [declared, bound] : table->declarations()) {
                if (!declared.empty() && bound == uri &&
                    namespace_of_prefix(element, declared) == uri) {
                    return std::string(declared);
                }
            }
            break;
        }
        for (auto attribute : node.attributes()) {
            const auto declared = declared_prefix(attribute.name());
            if (declared && !declared->empty() && attribute.value() == uri &&
                namespace_of_prefix(element, *declared) == uri) {
                return std::string(*declared);
            }
        }
    }
    const std::string usual(usual_prefix(uri));
    std::string candidate = usual;
    for (int n = 1; !namespace_of_prefix(element, candidate).empty(); ++n) {
        candidate = usual + std::to_string(n);
    }
    const std::string declaration = std::string(kXmlnsColon) + candidate;
    root_element(element).append_attribute(declaration.c_str()).set_value(std::string(uri).c_str());
    if (table) {
        table->refresh();
    }
    return candidate;
}

std::string element_name(pugi::xml_node parent, std::string_view uri, std::string_view local) {
    if (namespace_of_prefix(parent, "") == uri) {
        return std::string(local);
    }
    return prefix_for(parent, uri) + ":" + std::string(local);
}

pugi::xml_node append(pugi::xml_node parent, std::string_view uri, std::string_view local) {
    return parent.append_child(element_name(parent, uri, local).c_str());
}

pugi::xml_node prepend(pugi::xml_node parent, std::string_view uri, std::string_view local) {
    return parent.prepend_child(element_name(parent, uri, local).c_str());
}

pugi::xml_node insert_before(pugi::xml_node parent, pugi::xml_node before, std::string_view uri,
                             std::string_view local) {
    if (!before) {
        return append(parent, uri, local);
    }
    return parent.insert_child_before(element_name(parent, uri, local).c_str(), before);
}

pugi::xml_node ensure_child(pugi::xml_node parent, std::string_view uri, std::string_view local,
                            std::span<const std::string_view> order) {
    if (auto found = child(parent, uri, local)) {
        return found;
    }
    const auto rank_of = [&](std::string_view name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    const auto rank = rank_of(local);
    for (auto node : parent.children()) {
        if (node.type() != pugi::node_element || namespace_of(node) != uri) {
            continue;
        }
        const auto other = rank_of(local_name(node.name()));
        if (other < static_cast<std::ptrdiff_t>(order.size()) && other > rank) {
            return insert_before(parent, node, uri, local);
        }
    }
    return append(parent, uri, local);
}

void remove_children_except(pugi::xml_node parent, std::string_view uri,
                            std::string_view keep_local) {
    for (auto node = parent.first_child(); node;) {
        const auto next = node.next_sibling();
        if (!is(node, uri, keep_local)) {
            parent.remove_child(node);
        }
        node = next;
    }
}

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
    markup.insert(1 + std::string_view(element.name()).size(), declarations);
    return markup;
}

}  // namespace docweave::wordml::xml
