#include "Docweave/wordml/document_parts.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "Docweave/package/error.h"
#include "Docweave/wordml/measure.h"
#include "Docweave/wordml/xml_names.h"
#include "common/utf8_check.h"

namespace docweave::wordml {

namespace {

constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kEmptyRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
constexpr std::string_view kImageRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

std::string folder_of(std::string_view part) {
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// The part a relationship target names, relative to the source part's folder; "" when it
// leaves the package.
std::string resolve_target(std::string_view source_folder, std::string_view target) {
    std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                 : std::string(source_folder) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                return {};
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& segment : segments)
        out += (out.empty() ? "" : "/") + segment;
    return out;
}

// Target of the first relationship of the root of `relationships` whose type ends in
// "/" + type_tail and that stays inside the package.
std::optional<std::string> find_relationship(pugi::xml_node relationships,
                                             std::string_view type_tail) {
    for (auto relationship :
         xml::children(relationships, xml::kPackageRelationships, "Relationship")) {
        const std::string_view type = relationship.attribute("Type").value();
        if (std::string_view(relationship.attribute("TargetMode").value()) == "External")
            continue;
        if (type.size() > type_tail.size() && type.ends_with(type_tail) &&
            type[type.size() - type_tail.size() - 1] == '/')
            return relationship.attribute("Target").value();
    }
    return std::nullopt;
}

// Whether XML text starts like UTF-16: a byte-order mark, or "<" as a 16-bit unit.
bool is_utf16(std::string_view text) {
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
    const std::string where = " of " + file.string();

    parts->main_name_ = "word/document.xml";
    if (parts->package_->has_part("_rels/.rels")) {
        pugi::xml_document package_relationships;
        xml::parse(package_relationships, parts->package_->read_part("_rels/.rels"),
                   "_rels/.rels" + where);
        if (auto target =
                find_relationship(package_relationships.document_element(), "officeDocument")) {
            auto name = resolve_target("", *target);
            if (!name.empty() && parts->package_->has_part(name))
                parts->main_name_ = std::move(name);
        }
    }

    const std::string what = parts->main_name_ + where;
    parts->main_text_ = parts->package_->read_part(parts->main_name_);
    // The XML parser takes bytes as they come; bytes that are not UTF-8 would pass into every
    // saved file, which Word then refuses to open. (UTF-16, which OOXML also allows, is left
    // to the parser.)
    if (!is_utf16(parts->main_text_) && !kestrune::is_valid_utf8(parts->main_text_))
        throw DocweaveError(what + " is not valid UTF-8 text");
    xml::parse_in_place(parts->main_, parts->main_text_, what);
    parts->main_namespaces_.note_parsed_text(parts->main_text_);
    const auto root = parts->main_.document_element();
    if (!xml::is(root, xml::kW, "document"))
        throw DocweaveError(what + " is not a WordprocessingML document: its root element is <" +
                            root.name() + ">");
    parts->body_ = xml::child(root, xml::kW, "body");
    if (!parts->body_)
        throw DocweaveError(what + " has no w:body element");
    return parts;
}

std::string DocumentParts::relationships_part_name() const {
    const auto slash = main_name_.rfind('/');
    const std::string file = slash == std::string::npos ? main_name_ : main_name_.substr(slash + 1);
    return folder_of(main_name_) + "_rels/" + file + ".rels";
}

pugi::xml_document& DocumentParts::relationships() {
    if (!relationships_) {
        relationships_ = std::make_unique<pugi::xml_document>();
        const auto name = relationships_part_name();
        const std::string text =
            package_->has_part(name) ? package_->read_part(name) : std::string(kEmptyRelationships);
        xml::parse(*relationships_, text, name + " of " + source_.string());
    }
    return *relationships_;
}

pugi::xml_document& DocumentParts::content_types() {
    if (!content_types_) {
        content_types_ = std::make_unique<pugi::xml_document>();
        xml::parse(*content_types_, package_->read_part(kContentTypesPart),
                   std::string(kContentTypesPart) + " of " + source_.string());
    }
    return *content_types_;
}

std::optional<std::string> DocumentParts::table_style_id(std::string_view name) {
    const auto target = find_relationship(relationships().document_element(), "styles");
    const std::string part = target ? resolve_target(folder_of(main_name_), *target)
                                    : folder_of(main_name_) + "styles.xml";
    if (part.empty() || !package_->has_part(part))
        return std::nullopt;
    pugi::xml_document styles;
    xml::parse(styles, package_->read_part(part), part + " of " + source_.string());
    for (auto style : xml::children(styles.document_element(), xml::kW, "style")) {
        if (xml::attribute_value(style, xml::kW, "type") != "table")
            continue;
        if (xml::attribute_value(xml::child(style, xml::kW, "name"), xml::kW, "val") == name)
            return std::string(xml::attribute_value(style, xml::kW, "styleId"));
    }
    return std::nullopt;
}

std::string DocumentParts::add_image(const PictureFile& picture) {
    if (auto known = image_ids_.find(picture.bytes); known != image_ids_.end())
        return known->second;

    // Content type first: it is the only step that can fail on a sound package (a missing or
    // broken [Content_Types].xml), and nothing has been added yet when it does.
    auto types = content_types().document_element();
    bool has_default = false;
    pugi::xml_node last_default;
    for (auto entry : xml::children(types, xml::kContentTypes, "Default")) {
        last_default = entry;
        has_default |= equal_ignoring_case(entry.attribute("Extension").value(), picture.extension);
    }
    if (!has_default) {
        auto entry =
            last_default
                ? types.insert_child_after(
                      xml::element_name(types, xml::kContentTypes, "Default").c_str(), last_default)
                : xml::prepend(types, xml::kContentTypes, "Default");
        entry.append_attribute("Extension").set_value(std::string(picture.extension).c_str());
        entry.append_attribute("ContentType").set_value(std::string(picture.content_type).c_str());
        content_types_changed_ = true;
    }

    // imageN with an N no media part uses yet, whatever its extension, as Word numbers them.
    const auto names = package_->part_names();
    std::string target;
    for (unsigned n = 1;; ++n) {
        const std::string stem = "media/image" + std::to_string(n) + ".";
        const bool used = std::ranges::any_of(names, [&](const std::string& name) {
            return name.starts_with(folder_of(main_name_) + stem);
        });
        if (!used) {
            target = stem + std::string(picture.extension);
            break;
        }
    }
    package_->write_part(folder_of(main_name_) + target, picture.bytes);

    auto relationships_root = relationships().document_element();
    std::string id;
    for (unsigned n = 1;; ++n) {
        id = "rId" + std::to_string(n);
        const bool used = std::ranges::any_of(
            xml::children(relationships_root, xml::kPackageRelationships, "Relationship"),
            [&](pugi::xml_node r) { return id == r.attribute("Id").value(); });
        if (!used)
            break;
    }
    auto relationship = xml::append(relationships_root, xml::kPackageRelationships, "Relationship");
    relationship.append_attribute("Id").set_value(id.c_str());
    relationship.append_attribute("Type").set_value(std::string(kImageRelationship).c_str());
    relationship.append_attribute("Target").set_value(target.c_str());
    relationships_changed_ = true;

    image_ids_.emplace(picture.bytes, id);
    return id;
}

unsigned DocumentParts::next_drawing_id() {
    if (last_drawing_id_ == 0) {
        for (auto properties : xml::descendants(main_, xml::kWp, "docPr"))
            if (auto id = parse_whole(properties.attribute("id").value()); id && *id > 0)
                last_drawing_id_ = std::max<unsigned>(last_drawing_id_, static_cast<unsigned>(*id));
    }
    return ++last_drawing_id_;
}

void DocumentParts::save(const std::filesystem::path& file) {
    if (main_changed_) {
        package_->write_part(main_name_, xml::to_string(main_));
        main_changed_ = false;
    }
    if (relationships_changed_)
        package_->write_part(relationships_part_name(), xml::to_string(*relationships_));
    if (content_types_changed_)
        package_->write_part(kContentTypesPart, xml::to_string(*content_types_));
    package_->save(file);
}

}  // namespace docweave::wordml
