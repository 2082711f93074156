// The package check proper, built as the module the library loads on its first conversion
// (word_package.h): libzip, and the libraries it brings, stay out of every process that never
// converts.
#include "word_package.h"

#include <zip.h>

#include <pugixml.hpp>

#include <cctype>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace leafpress {
namespace {

// "[Content_Types].xml" and "_rels/.rels" list a handful of entries; anything this large is not
// a real package.
constexpr zip_uint64_t kMaxListSize = 1 << 20;

// The main-part content types of Word documents, templates and their macro-enabled forms.
constexpr std::string_view kWordMainParts[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.document.macroEnabled.main+xml",
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
};
// The relationship to the main part, transitional and strict.
constexpr std::string_view kOfficeDocument = "/officeDocument";
// What an OpenDocument package holds; the office would read that instead of the Word part.
constexpr const char* kOpenDocumentEntries[] = {"mimetype", "META-INF/manifest.xml"};

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::runtime_error not_word(const std::string& why) {
    return std::runtime_error("not a Word document (" + why + ")");
}

// The entry's bytes; nullopt when the archive has no such entry.
std::optional<std::string> read_entry(zip_t* archive, const char* name) {
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) != 0) {
        return std::nullopt;
    }
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxListSize) {
        throw not_word(std::string(name) + " is too large");
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(archive, name, 0));
    std::string text(stat.size, '\0');
    if (!file ||
        zip_fread(file.get(), text.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
        throw std::runtime_error("cannot read " + std::string(name) + ": " + zip_strerror(archive));
    }
    return text;
}

pugi::xml_document parsed(const std::string& text, const char* name) {
    pugi::xml_document document;
    // No DOCTYPE is allowed in a package's XML, and none is ever expanded.
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype);
    if (!result || text.find("<!DOCTYPE") != std::string::npos) {
        throw not_word(std::string(name) + " is not well-formed XML");
    }
    return document;
}

std::string_view local_name(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The main part's name (no leading "/") as _rels/.rels names it through the officeDocument
// relationship.
std::string main_part(zip_t* archive) {
    const auto text = read_entry(archive, "_rels/.rels");
    if (!text) {
        throw not_word("the package has no _rels/.rels");
    }
    const pugi::xml_document rels = parsed(*text, "_rels/.rels");
    for (const pugi::xml_node relationship : rels.document_element().children()) {
        const std::string_view type = relationship.attribute("Type").value();
        if (local_name(relationship.name()) != "Relationship" || !type.ends_with(kOfficeDocument) ||
            std::string_view(relationship.attribute("TargetMode").value()) == "External") {
            continue;
        }
        std::string_view target = relationship.attribute("Target").value();
        target.remove_prefix(target.starts_with('/') ? 1 : 0);
        if (target.empty() || target.find("..") != std::string_view::npos) {
            throw not_word("its main part is named \"" + std::string(target) + "\"");
        }
        return std::string(target);
    }
    throw not_word("_rels/.rels names no main document");
}

// The content type [Content_Types].xml gives `part`: its Override, else the Default of its
// extension (both compared without regard to case, as part names are).
std::string content_type_of(const pugi::xml_document& types, const std::string& part) {
    const std::string wanted = "/" + lower(part);
    const auto dot = part.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : lower(part.substr(dot + 1));
    std::string by_default;
    for (const pugi::xml_node item : types.document_element().children()) {
        const std::string_view kind = local_name(item.name());
        if (kind == "Override" && lower(item.attribute("PartName").value()) == wanted) {
            return item.attribute("ContentType").value();
        }
        if (kind == "Default" && lower(item.attribute("Extension").value()) == extension) {
            by_default = item.attribute("ContentType").value();
        }
    }
    return by_default;
}

void check(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        throw std::runtime_error("the input file does not exist");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw std::runtime_error("the input is not a regular file");
    }
    int open_error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &open_error));
    if (!archive) {
        if (open_error == ZIP_ER_NOZIP || open_error == ZIP_ER_INCONS) {
            throw not_word("not a ZIP package");
        }
        zip_error_t reason;
        zip_error_init_with_code(&reason, open_error);
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        throw std::runtime_error("cannot open the input: " + text);
    }
    for (const char* entry : kOpenDocumentEntries) {
        if (zip_name_locate(archive.get(), entry, 0) >= 0) {
            throw std::runtime_error(std::string("not only a Word document: it also holds ") +
                                     entry + " of an OpenDocument package");
        }
    }
    const auto content_types = read_entry(archive.get(), "[Content_Types].xml");
    if (!content_types) {
        throw not_word("a ZIP archive without [Content_Types].xml");
    }
    const pugi::xml_document types = parsed(*content_types, "[Content_Types].xml");
    const std::string main = main_part(archive.get());
    if (zip_name_locate(archive.get(), main.c_str(), 0) < 0) {
        throw not_word("the main part " + main + " that _rels/.rels names is missing");
    }
    const std::string type = content_type_of(types, main);
    for (const std::string_view word_type : kWordMainParts) {
        if (type == word_type) {
            return;
        }
    }
    throw not_word("the package has no WordprocessingML main part: " + main + " is declared as \"" +
                   type + "\"");
}

}  // namespace
}  // namespace leafpress

extern "C" void leafpress_check_word_package(const char* path) {
    leafpress::check(path);
}
