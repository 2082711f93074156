/*
 * Builds small .docx packages from literal XML and reads zip files back into a map of names to
 * bytes. write_docx works out the content types and relationships from the layout and the given
 * parts, adds them to a copy of those parts without replacing what the caller supplied, and writes
 * the result through libzip. OpenedDocx chains that with opening the package, inside a scratch
 * folder it owns. Failing to create or write an archive, or to open one for reading, throws
 * std::runtime_error.
 */
#include "docx_fixture.h"

#include <zip.h>

#include <stdexcept>
#include <vector>

namespace docweave::testing {

// The body is pasted in unescaped, so it must be well-formed XML already, and only the prefixes w
// and r are declared for it.
std::string document_xml(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
           "<w:document xmlns:w=\"" + kWNamespace +
           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<w:body>" +
           body + "</w:body></w:document>";
}

std::string styles_with_table_grid() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
           "<w:styles xmlns:w=\"" + kWNamespace +
           "\">"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
           "w:val=\"Normal\"/></w:style>"
           "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
           "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/><w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/><w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/><w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/><w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
           "w:color=\"000000\"/></w:tblBorders></w:tblPr></w:style>"
           "</w:styles>";
}

namespace {
constexpr const char* kContentTypePrefix =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";
constexpr const char* kRelationshipPrefix =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
}  // namespace

void write_docx(const std::filesystem::path& file, const std::string& document,
                const std::map<std::string, std::string>& parts, const DocxLayout& layout) {
    // "word/document.xml" splits into "word/" and "document.xml". For a name without a slash, npos
    // + 1 wraps to 0, which leaves the folder empty and the whole name as the file.
    const auto slash = layout.main_part.rfind('/');
    const std::string folder = layout.main_part.substr(0, slash + 1);
    const std::string main_file = layout.main_part.substr(slash + 1);
    std::string overrides = "<Override PartName=\"/" + layout.main_part + "\" ContentType=\"" +
                            kContentTypePrefix + "document.main+xml\"/>";
    overrides += "<Override PartName=\"/word/styles.xml\" ContentType=\"" +
                 std::string(kContentTypePrefix) + "styles+xml\"/>";
    std::string relationships =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    if (parts.contains("word/styles.xml")) {
        relationships += "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelationshipPrefix) +
                         "styles\" Target=\"styles.xml\"/>";
    }
    // Counting from 10 keeps these ids clear of rId1, which the styles relationship uses.
    int id = 10;
    for (const auto& [type, target] : layout.relationships) {
        // A hyperlink points outside the package; without the External mode its target would be
        // taken for the name of a part.
        const bool external = type == "hyperlink";
        relationships += "<Relationship Id=\"rId" + std::to_string(id++) + "\" Type=\"" +
                         kRelationshipPrefix + type + "\" Target=\"" + target + "\"" +
                         (external ? " TargetMode=\"External\"" : "") + "/>";
        // For these four the relationship type is also the content type's own word, as in
        // header+xml. Other types get no override and fall under the xml default.
        if (type == "header" || type == "footer" || type == "footnotes" || type == "endnotes") {
            overrides += "<Override PartName=\"/" + folder + target + "\" ContentType=\"" +
                         kContentTypePrefix + type + "+xml\"/>";
        }
    }
    relationships += "</Relationships>";

    // try_emplace leaves existing entries alone, so a test can pass its own [Content_Types].xml,
    // relationships or main part in parts and have it written instead of the generated one.
    std::map<std::string, std::string> all = parts;
    all.try_emplace("[Content_Types].xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                        overrides + "</Types>");
    all.try_emplace("_rels/.rels",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" +
                        std::string(kRelationshipPrefix) + "officeDocument\" Target=\"" +
                        layout.main_part + "\"/></Relationships>");
    all.try_emplace(folder + "_rels/" + main_file + ".rels", relationships);
    if (!document.empty()) {
        all.try_emplace(layout.main_part, document);
    }

    // ZIP_EXCL refuses an existing file, so an earlier package at this path has to go first;
    // removing a path that does not exist is no error.
    std::filesystem::remove(file);
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive) {
        throw std::runtime_error("cannot create " + file.string());
    }
    // [Content_Types].xml first, as Word writes it; the rest in name order.
    std::vector<std::string> order = {"[Content_Types].xml"};
    for (const auto& [name, bytes] : all) {
        if (name != "[Content_Types].xml") {
            order.push_back(name);
        }
    }
    for (const auto& name : order) {
        const std::string& bytes = all.at(name);
        // The last argument, 0, leaves the buffer with the caller, and libzip reads it only in
        // zip_close. The bytes must therefore stay in place in all until then, which is why this
        // is a reference and not a copy local to the loop.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            throw std::runtime_error("cannot add " + name);
        }
    }
    // The archive is compressed and written to disk here, so write errors surface at this call and
    // not while entries are added.
    if (zip_close(archive) != 0) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

namespace {
wordml::WordDocument written_and_opened(const ScratchFolder& dir, const std::string& document,
                                        const std::map<std::string, std::string>& parts) {
    write_docx(dir / "in.docx", document, parts);
    return wordml::WordDocument::open(dir / "in.docx");
}
}  // namespace

// dir is declared before the document member, so the folder exists when this initialiser writes
// into it; swapping the two members would use it before construction. The name document in the
// call is the parameter, not the member.
OpenedDocx::OpenedDocx(const std::string& document, const std::map<std::string, std::string>& parts)
    : document(written_and_opened(dir, document, parts)) {}

std::map<std::string, std::string> read_zip(const std::filesystem::path& file) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
        throw std::runtime_error("cannot open " + file.string());
    }
    std::map<std::string, std::string> out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        // stat.size is the inflated size, so a single read of that length takes the whole entry.
        std::string bytes(stat.size, '\0');
        zip_file_t* entry = zip_fopen_index(archive, i, 0);
        zip_fread(entry, bytes.data(), bytes.size());
        zip_fclose(entry);
        out[stat.name] = std::move(bytes);
    }
    // Nothing was changed, so the archive is released without the write step of zip_close.
    zip_discard(archive);
    return out;
}

std::filesystem::path data_file(const std::string& name) {
    return std::filesystem::path(KESTRUNE_TEST_DATA) / name;
}

}  // namespace docweave::testing
