/*
 * Finds the main part of a package, keeps the main and story parts it parses, and hands changed
 * trees back to the package before it is saved or turned into bytes. open() reads the main part
 * first, and the rest of the class counts on finding it at the front of parts_. Story parts are
 * reached through the main part's relationships and join the same list. Edits set flags, which
 * write_changes() turns into package writes; picture bytes alone go to the package at once.
 */
#include "Docweave/wordml/document_parts.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "Docweave/package/error.h"
#include "Docweave/package/part_names.h"
#include "Docweave/wordml/measure.h"
#include "Docweave/wordml/story.h"
#include "Docweave/wordml/xml_names.h"
#include "common/utf8_check.h"

namespace docweave::wordml {

namespace {

constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kPackageRelationshipsPart = "_rels/.rels";
constexpr std::string_view kDefaultMainPart = "word/document.xml";
// The main namespace of ISO/IEC 29500 Strict, which this layer does not read.
constexpr std::string_view kStrictMain = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr std::string_view kEmptyRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
constexpr std::string_view kImageRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// The story parts, by the tail of their relationship type and their root element.
struct StoryPartKind {
    bool StoryScope::*wanted;
    std::string_view relationship;
    std::string_view root;
};
// Walks go through this table from top to bottom, so its order is the order of the stories in
// story_roots() and story_part_names().
constexpr StoryPartKind kStoryParts[] = {{&StoryScope::headers, "header", "hdr"},
                                         {&StoryScope::footers, "footer", "ftr"},
                                         {&StoryScope::footnotes, "footnotes", "footnotes"},
                                         {&StoryScope::endnotes, "endnotes", "endnotes"}};

// Targets of the relationships of the root of the tree `relationships` whose type ends in
// "/" + type_tail and that stay inside the package, in order, each resolved against
// `source_folder`; targets that leave the package are passed over.
std::vector<std::string> relationship_targets(const xml::Tree& relationships,
                                              std::string_view type_tail,
                                              std::string_view source_folder) {
    std::vector<std::string> targets;
    for (auto relationship :
         xml::children(relationships.names, relationships.document.document_element(),
                       xml::kPackageRelationships, "Relationship")) {
        const std::string_view type = relationship.attribute("Type").value();
        if (std::string_view(relationship.attribute("TargetMode").value()) == "External") {
            continue;
        }
        // The tail has to be a whole last segment: "header" matches a type ending in "/header" but
        // not one ending in "/myheader". Requiring the type to be longer than the tail keeps the
        // index of the slash in range. The text before the slash is not compared, so Strict
        // relationship types match too and open() can get as far as its Strict message.
        if (type.size() > type_tail.size() && type.ends_with(type_tail) &&
            type[type.size() - type_tail.size() - 1] == '/') {
            auto target = resolve_target(source_folder, relationship.attribute("Target").value());
            if (!target.empty()) {
                targets.push_back(std::move(target));
            }
        }
    }
    return targets;
}

// Whether XML text starts like UTF-16: a byte-order mark, or "<" as a 16-bit unit.
bool is_utf16(std::string_view text) {
    // The length 2 is passed because a view built from the bare literal would stop at the zero
    // byte: "<" alone would match nearly any XML, and the empty view would match every text.
    return text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff") ||
           text.starts_with(std::string_view("<\0", 2)) ||
           text.starts_with(std::string_view("\0<", 2));
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::unique_ptr<DocumentParts> DocumentParts::open(const std::filesystem::path& file) {
    std::unique_ptr<DocumentParts> parts(new DocumentParts);
    parts->source_ = file;
    parts->package_ = Package::open(file);
    const auto& package = *parts->package_;

    // The main part is the office document the package relationships name.
    std::string main_name(kDefaultMainPart);
    std::optional<std::string> named;
    if (package.has_part(kPackageRelationshipsPart)) {
        const xml::Tree package_relationships(
            package.read_part(kPackageRelationshipsPart),
            std::string(kPackageRelationshipsPart) + " of " + file.string());
        const auto targets = relationship_targets(package_relationships, "officeDocument", "");
        if (!targets.empty()) {
            named = targets.front();
            // A name that leads nowhere is not an error yet: the default part is still tried, and
            // opening fails here only if that is absent as well.
            if (package.has_part(*named)) {
                main_name = *named;
            }
        }
    }
    if (!package.has_part(main_name)) {
        throw DocweaveError("cannot open \"" + file.string() +
                            "\": not a word-processing document (" +
                            (named ? "_rels/.rels names the main document \"" + *named +
                                         "\", which the package does not hold"
                                   : "no part \"" + std::string(kDefaultMainPart) +
                                         "\" and no main document named in _rels/.rels") +
                            ")");
    }

    // This must be the first read_part() call, since parts_.front() is taken for the main part
    // from here on.
    const auto& main = parts->read_part(main_name);
    const std::string what = main_name + " of " + file.string();
    const auto& names = main.xml.names;
    const auto root = main.xml.document.document_element();
    // Tested before the general root check, which would also turn a Strict document away but
    // without telling the user how to convert it.
    if (xml::namespace_of(names, root) == kStrictMain) {
        throw DocweaveError(what +
                            " is a Strict Open XML document (ISO/IEC 29500 Strict), which "
                            "Docweave does not read; save it as a regular .docx: in Word, "
                            "\"Save As\" with the type \"Word Document (*.docx)\" (not "
                            "\"Strict Open XML Document\"), or in LibreOffice \"Save As\" "
                            "\"Word 2007-365 (.docx)\"");
    }
    if (!xml::is(names, root, xml::kW, "document")) {
        throw DocweaveError(what + " is not a WordprocessingML document: its root element is <" +
                            root.name() + ">");
    }
    parts->body_ = xml::child(names, root, xml::kW, "body");
    if (!parts->body_) {
        throw DocweaveError(what + " has no w:body element");
    }
    return parts;
}

namespace {
std::unique_ptr<xml::Tree> copy_of(const std::unique_ptr<xml::Tree>& tree) {
    return tree ? std::make_unique<xml::Tree>(*tree) : nullptr;
}
}  // namespace

// Written out because the unique_ptr member rules out a default copy. A field added to XmlPart has
// to be added here too, or copies will silently start with its default value.
DocumentParts::XmlPart::XmlPart(const XmlPart& original)
    : name(original.name),
      xml(original.xml),
      changed(original.changed),
      relationships(copy_of(original.relationships)),
      relationships_changed(original.relationships_changed),
      image_ids(original.image_ids) {}

std::unique_ptr<DocumentParts> DocumentParts::copy() const {
    std::unique_ptr<DocumentParts> copy(new DocumentParts);
    copy->source_ = source_;
    copy->package_ = package_;
    copy->parts_.reserve(parts_.size());
    for (const auto& part : parts_) {
        copy->parts_.push_back(std::make_unique<XmlPart>(*part));
    }
    // body_ has to be looked up in the copied tree; the original's node would still point into the
    // original's tree, and edits through the copy would land there.
    const auto& main = copy->parts_.front()->xml;
    copy->body_ = xml::child(main.names, main.document.document_element(), xml::kW, "body");
    copy->content_types_ = copy_of(content_types_);
    copy->content_types_changed_ = content_types_changed_;
    copy->drawing_ids_known_ = drawing_ids_known_;
    copy->last_drawing_id_ = last_drawing_id_;
    return copy;
}

// Looks the name up among the parts read so far and parses only on a miss, so handles and unsaved
// changes stay with one tree per part. The reference stays valid when parts_ grows, because the
// vector holds pointers to the parts.
DocumentParts::XmlPart& DocumentParts::read_part(const std::string& name) {
    for (auto& part : parts_) {
        if (part->name == name) {
            return *part;
        }
    }
    const std::string what = name + " of " + source_.string();
    std::string text = package_->read_part(name);
    // The XML parser takes bytes as they come; bytes that are not UTF-8 would pass into every
    // saved file, which Word then refuses to open. (UTF-16, which OOXML also allows, is left
    // to the parser.)
    if (!is_utf16(text) && !kestrune::is_valid_utf8(text)) {
        throw DocweaveError(what + " is not valid UTF-8 text");
    }
    auto part = std::make_unique<XmlPart>(name, std::move(text), what);
    // Once ids have been counted, a part read later is counted on arrival; otherwise
    // next_drawing_id() could go on to give out an id that part already uses.
    if (drawing_ids_known_) {
        note_drawing_ids(*part);
    }
    parts_.push_back(std::move(part));
    return *parts_.back();
}

// Walks up to the root and compares it with each document. A node in none of the trees, a null
// node included, is taken to belong to the main part.
DocumentParts::XmlPart& DocumentParts::part_of(pugi::xml_node node) {
    const auto root = node.root();
    for (auto& part : parts_) {
        if (static_cast<const pugi::xml_node&>(part->xml.document) == root) {
            return *part;
        }
    }
    return *parts_.front();
}

// Keeps the first mention when several relationships name the same part, so that a walk does not
// visit its story twice.
std::vector<std::string> DocumentParts::related_parts(std::string_view type_tail) {
    std::vector<std::string> names;
    for (auto& name : relationship_targets(relationships(*parts_.front()), type_tail,
                                           folder_of(main_part_name()))) {
        // A relationship to a part the package does not hold names nothing to read.
        if (package_->has_part(name) &&
            std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::vector<std::string> DocumentParts::story_part_names(const StoryScope& scope) {
    std::vector<std::string> names = {main_part_name()};
    for (const auto& kind : kStoryParts) {
        if (!(scope.*kind.wanted)) {
            continue;
        }
        for (auto& name : related_parts(kind.relationship)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::vector<DocumentParts::PartRoot> DocumentParts::story_roots(const StoryScope& scope) {
    std::vector<PartRoot> roots;
    for (const auto& kind : kStoryParts) {
        if (!(scope.*kind.wanted)) {
            continue;
        }
        for (const auto& name : related_parts(kind.relationship)) {
            auto& part = read_part(name);
            const auto root = part.xml.document.document_element();
            if (!xml::is(part.xml.names, root, xml::kW, kind.root)) {
                throw DocweaveError(name + " of " + source_.string() + " is not a " +
                                    std::string(kind.relationship) +
                                    " part: its root element is <" + root.name() + ">");
            }
            roots.push_back({{this, &part.xml.names}, root});
        }
    }
    return roots;
}

// Handing out the tree does not mark it changed; unless the part is marked as well, save() leaves
// edits made through it out of the file.
pugi::xml_document& DocumentParts::main() {
    auto& main = parts_.front()->xml;
    main.names.drop_shortcuts();
    return main.document;
}

// A part without a relationships part gets an empty tree to add to. It reaches the package only
// once relationships_changed is set, so merely asking leaves the package as it was.
xml::Tree& DocumentParts::relationships(XmlPart& part) {
    if (!part.relationships) {
        const auto name = relationships_part_name(part.name);
        part.relationships = std::make_unique<xml::Tree>(
            package_->has_part(name) ? package_->read_part(name) : std::string(kEmptyRelationships),
            name + " of " + source_.string());
    }
    return *part.relationships;
}

xml::Tree& DocumentParts::content_types() {
    if (!content_types_) {
        content_types_ =
            std::make_unique<xml::Tree>(package_->read_part(kContentTypesPart),
                                        std::string(kContentTypesPart) + " of " + source_.string());
    }
    return *content_types_;
}

// The styles part is parsed on each call and dropped afterwards, so it never joins parts_. Without
// a styles relationship the name is built from the main part's folder, such as word/styles.xml for
// word/document.xml. Names are compared exactly, case included, and the first match wins.
std::optional<std::string> DocumentParts::table_style_id(std::string_view name) {
    const auto folder = folder_of(main_part_name());
    const auto targets = relationship_targets(relationships(*parts_.front()), "styles", folder);
    const std::string part = targets.empty() ? folder + "styles.xml" : targets.front();
    if (!package_->has_part(part)) {
        return std::nullopt;
    }
    const xml::Tree styles(package_->read_part(part), part + " of " + source_.string());
    const auto& names = styles.names;
    for (auto style : xml::children(names, styles.document.document_element(), xml::kW, "style")) {
        if (xml::attribute_value(names, style, xml::kW, "type") != "table") {
            continue;
        }
        if (xml::attribute_value(names, xml::child(names, style, xml::kW, "name"), xml::kW,
                                 "val") == name) {
            return std::string(xml::attribute_value(names, style, xml::kW, "styleId"));
        }
    }
    return std::nullopt;
}

// Three things must agree for a picture to show: a content type for its extension, the media part,
// and a relationship from the part that shows it. image_ids is kept per part, so the same bytes
// used in the body and in a header are stored once for each.
std::string DocumentParts::add_image(const PictureFile& picture, pugi::xml_node node) {
    auto& part = part_of(node);
    if (auto known = part.image_ids.find(picture.bytes); known != part.image_ids.end()) {
        return known->second;
    }

    // Content type first: it is the only step that can fail on a sound package (a missing or
    // broken [Content_Types].xml), and nothing has been added yet when it does.
    auto& content_types_tree = content_types();
    auto& types_names = content_types_tree.names;
    auto types = content_types_tree.document.document_element();
    bool has_default = false;
    pugi::xml_node last_default;
    for (auto entry : xml::children(types_names, types, xml::kContentTypes, "Default")) {
        last_default = entry;
        has_default |= equal_ignoring_case(entry.attribute("Extension").value(), picture.extension);
    }
    if (!has_default) {
        auto entry =
            last_default
                ? types.insert_child_after(
                      xml::element_name(types_names, types, xml::kContentTypes, "Default").c_str(),
                      last_default)
                : xml::prepend(types_names, types, xml::kContentTypes, "Default");
        entry.append_attribute("Extension").set_value(std::string(picture.extension).c_str());
        entry.append_attribute("ContentType").set_value(std::string(picture.content_type).c_str());
        content_types_changed_ = true;
    }

    // imageN with an N no media part uses yet, whatever its extension, as Word numbers them.
    const auto folder = folder_of(part.name);
    const auto names = package_->part_names();
    std::string target;
    // The dot in the stem keeps image1 from matching image10. With image1.png, image2.jpeg and
    // image10.png present, n stops at 3 and the target becomes media/image3.png for a PNG.
    for (unsigned n = 1;; ++n) {
        const std::string stem = "media/image" + std::to_string(n) + ".";
        const bool used = std::ranges::any_of(
            names, [&](const std::string& name) { return name.starts_with(folder + stem); });
        if (!used) {
            target = stem + std::string(picture.extension);
            break;
        }
    }
    // The bytes go to the package now, under the full name, while the relationship below holds the
    // name relative to the part's folder: word/media/image3.png against media/image3.png.
    package_->write_part(folder + target, picture.bytes);

    auto& relationships_tree = relationships(part);
    auto& relationship_names = relationships_tree.names;
    auto relationships_root = relationships_tree.document.document_element();
    std::string id;
    // Takes the lowest free number, so gaps are filled: with rId1 and rId3 in use the new id is
    // rId2.
    for (unsigned n = 1;; ++n) {
        id = "rId" + std::to_string(n);
        const bool used =
            std::ranges::any_of(xml::children(relationship_names, relationships_root,
                                              xml::kPackageRelationships, "Relationship"),
                                [&](pugi::xml_node r) { return id == r.attribute("Id").value(); });
        if (!used) {
            break;
        }
    }
    auto relationship = xml::append(relationship_names, relationships_root,
                                    xml::kPackageRelationships, "Relationship");
    relationship.append_attribute("Id").set_value(id.c_str());
    relationship.append_attribute("Type").set_value(std::string(kImageRelationship).c_str());
    relationship.append_attribute("Target").set_value(target.c_str());
    part.relationships_changed = true;

    part.image_ids.emplace(picture.bytes, id);
    return id;
}

void DocumentParts::note_drawing_ids(const XmlPart& part) {
    for (auto properties : xml::descendants(part.xml.names, part.xml.document, xml::kWp, "docPr")) {
        // Ids that are not whole numbers, or are zero or negative, are passed over, because they
        // cannot clash with the positive ones given out.
        if (auto id = parse_whole(properties.attribute("id").value()); id && *id > 0) {
            last_drawing_id_ = std::max<unsigned>(last_drawing_id_, static_cast<unsigned>(*id));
        }
    }
}

// The first call scans the parts read so far, and after that the counter runs on by itself: with 7
// as the highest id found, the calls give 8, then 9. With no drawings it starts at 1.
unsigned DocumentParts::next_drawing_id() {
    if (!drawing_ids_known_) {
        for (const auto& part : parts_) {
            note_drawing_ids(*part);
        }
        drawing_ids_known_ = true;
    }
    return ++last_drawing_id_;
}

void DocumentParts::save(const std::filesystem::path& file) {
    write_changes();
    package_->save(file);
}

std::string DocumentParts::archive_bytes() {
    write_changes();
    return package_->archive_bytes();
}

// Each flag is cleared only after its write, so a write that throws is tried again at the next
// save, and a second save without edits writes no part anew.
void DocumentParts::write_changes() {
    for (auto& part : parts_) {
        if (part->changed) {
            package_->write_part(part->name,
                                 xml::to_string(part->xml.document, part->xml.text.size()));
            part->changed = false;
        }
        // Tested apart from part->changed, since the two are separate parts in the package. The
        // flag is set only after relationships() has loaded the tree, so the pointer is not null
        // here.
        if (part->relationships_changed) {
            package_->write_part(relationships_part_name(part->name),
                                 xml::to_string(part->relationships->document));
            part->relationships_changed = false;
        }
    }
    if (content_types_changed_) {
        package_->write_part(kContentTypesPart, xml::to_string(content_types_->document));
        content_types_changed_ = false;
    }
}

}  // namespace docweave::wordml
