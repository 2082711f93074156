#include "Docweave/package/package.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "Docweave/package/error.h"
#include "Docweave/package/part_codec.h"
#include "Docweave/package/zip_reader.h"
#include "Docweave/package/zip_writer.h"
#include "common/file_kind.h"
#include "common/pending_file.h"

namespace docweave {
namespace {

constexpr std::string_view kContentTypesName = "[Content_Types].xml";
// An OLE compound file (what Office writes a password-protected document as, and the older
// binary formats) starts with these bytes; a protected package holds these two streams, whose
// names the directory stores in UTF-16LE.
constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::u16string_view kEncryptionStreams[] = {u"EncryptionInfo", u"EncryptedPackage"};
constexpr std::uint16_t kFlagUtf8Name = 0x0800;
// What an OpenDocument package holds. A zip holding these besides Word parts is two documents
// in one file, and the office converts the OpenDocument one.
constexpr std::string_view kOpenDocumentEntries[] = {"mimetype", "META-INF/manifest.xml"};
// Level 7: the size class of what the office suite writes itself, in well under half the time
// of level 9. Measured on the 500-page benchmark template's XML parts (13.6 MB; 62 parts), the
// medians of 7 runs on a shared 2-core machine (load 3.4):
//   libdeflate 6   978 kB    57 ms        zlib 6 (LibreOffice)   935 kB   100 ms
//   libdeflate 7   929 kB    77 ms        zlib 9                 908 kB   225 ms
//   libdeflate 9   909 kB   179 ms        libdeflate 12          858 kB  3523 ms
// On LibreOffice's own save of that document (its XML 31.4 MB), libdeflate 7 gives 983 kB
// against the 979 kB of LibreOffice's document.xml and 965 kB of zlib 6, where libdeflate 6
// gives 1105 kB (14% more). Whole packages: LibreOffice 2.27 MB; ours 2.21 MB at level 7,
// 2.19 MB at level 9. (No package saved by Word was at hand to compare.)
constexpr int kDeflateLevel = 7;

std::string quoted(const std::filesystem::path& file) {
    return "\"" + file.string() + "\"";
}

std::shared_ptr<const std::string> read_whole_file(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        throw DocweaveError("cannot open " + quoted(file) + ": " + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw DocweaveError("cannot open " + quoted(file) + ": it is " +
                            kestrune::file_kind(status.st_mode) + ", not a regular file");
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        throw DocweaveError("cannot open " + quoted(file) + ": " + error.message());
    }
    if (size > Package::kMaxTotalSize) {
        throw DocweaveError("cannot open " + quoted(file) + ": the file is " +
                            std::to_string(size) + " bytes, more than the " +
                            std::to_string(Package::kMaxTotalSize) + " allowed for a package");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        throw DocweaveError("cannot open " + quoted(file) + ": " + std::strerror(errno));
    }
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes->data(), static_cast<std::streamsize>(size)) || in.peek() != EOF) {
        throw DocweaveError("cannot open " + quoted(file) +
                            ": the file could not be read whole (changed while reading?)");
    }
    return bytes;
}

bool holds_utf16le(std::string_view bytes, std::u16string_view name) {
    std::string encoded;
    for (const char16_t unit : name) {
        encoded += static_cast<char>(unit & 0xFF);
        encoded += static_cast<char>(unit >> 8);
    }
    return bytes.find(encoded) != std::string_view::npos;
}

// Why a file that is not a zip cannot be read, where the reason is not the zip's: an
// encrypted package or an older binary Office file. nullopt for anything else.
std::optional<std::string> compound_file_reason(std::string_view bytes) {
    if (!bytes.starts_with(kCompoundFileSignature)) {
        return std::nullopt;
    }
    bool encrypted = true;
    for (const auto name : kEncryptionStreams) {
        encrypted = encrypted && holds_utf16le(bytes, name);
    }
    if (encrypted) {
        return "the document is encrypted with a password, so it cannot be read; open it in "
               "Word, remove the password (File > Info > Protect Document > Encrypt with "
               "Password, then clear the password) and save it, then use that file";
    }
    return "it is an OLE compound file (such as a Word 97-2003 .doc), not a .docx package; "
           "open it in Word and save it with \"Save As\" as \"Word Document (*.docx)\"";
}

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

Package Package::open(const std::filesystem::path& file) {
    Package package;
    package.source_ = file;
    package.archive_ = read_whole_file(file);
    if (const auto reason = compound_file_reason(*package.archive_)) {
        throw DocweaveError("cannot open " + quoted(file) + ": " + *reason);
    }
    ZipArchive archive;
    try {
        archive = read_zip(*package.archive_, {kMaxPartSize, kMaxTotalSize});
    } catch (const DocweaveError& error) {
        throw DocweaveError("cannot open " + quoted(file) + ": " + error.what());
    }
    for (const ZipEntry& entry : archive.entries) {
        if (std::find(std::begin(kOpenDocumentEntries), std::end(kOpenDocumentEntries),
                      entry.name) != std::end(kOpenDocumentEntries)) {
            throw DocweaveError("cannot open " + quoted(file) +
                                ": not only a Word document: it also holds \"" + entry.name +
                                "\" of an OpenDocument package, which the office would show "
                                "instead of the Word document");
        }
    }
    package.archive_comment_ = std::move(archive.comment);
    package.parts_.reserve(archive.entries.size());
    // Word expects [Content_Types].xml to be the first entry; put it there whatever the producer
    // did, and keep every other entry in its place.
    const auto content_types =
        std::find_if(archive.entries.begin(), archive.entries.end(),
                     [](const ZipEntry& entry) { return entry.name == kContentTypesName; });
    if (content_types != archive.entries.end()) {
        std::rotate(archive.entries.begin(), content_types, content_types + 1);
    }
    for (ZipEntry& entry : archive.entries) {
        package.parts_.push_back({std::move(entry), std::nullopt, true});
    }
    for (std::size_t i = 0; i < package.parts_.size(); ++i) {
        package.index_.emplace(package.parts_[i].entry.name, i);
    }
    return package;
}

bool Package::has_part(std::string_view name) const {
    return index_.find(name) != index_.end();
}

const Package::Part& Package::find(std::string_view name) const {
    const auto found = index_.find(name);
    if (found == index_.end()) {
        throw DocweaveError("package " + quoted(source_) + " has no part " + quoted_name(name));
    }
    return parts_[found->second];
}

std::string Package::read_part(std::string_view name) const {
    const Part& part = find(name);
    if (part.written) {
        return *part.written;
    }
    try {
        return inflate_entry(part.entry);
    } catch (const DocweaveError& error) {
        throw DocweaveError("cannot read package " + quoted(source_) + ": " + error.what());
    }
}

void Package::write_part(std::string_view name, std::string bytes) {
    std::optional<std::string> reason = unsafe_name_reason(name);
    if (!reason && name.back() == '/') {
        reason = "the name is a folder";
    }
    if (reason) {
        throw DocweaveError("cannot write part " + quoted_name(name) + ": " + *reason);
    }
    if (bytes.size() > kMaxPartSize) {
        throw DocweaveError("cannot write part " + quoted_name(name) + ": " +
                            std::to_string(bytes.size()) + " bytes, more than the " +
                            std::to_string(kMaxPartSize) + " allowed for one part");
    }
    const auto found = index_.find(name);
    if (found != index_.end()) {
        Part& part = parts_[found->second];
        if (part.in_archive && holds(part.entry, bytes)) {
            part.written.reset();
        } else {
            part.written = std::move(bytes);
        }
        return;
    }
    ZipEntry entry;
    entry.name = std::string(name);
    entry.flags = is_ascii(name) ? 0 : kFlagUtf8Name;
    parts_.push_back({std::move(entry), std::move(bytes), false});
    index_.emplace(parts_.back().entry.name, parts_.size() - 1);
}

bool Package::remove_part(std::string_view name) {
    const auto found = index_.find(name);
    if (found == index_.end()) {
        return false;
    }
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(found->second));
    index_.clear();
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        index_.emplace(parts_[i].entry.name, i);
    }
    return true;
}

std::vector<std::string> Package::part_names() const {
    std::vector<std::string> names;
    names.reserve(parts_.size());
    for (const Part& part : parts_) {
        names.push_back(part.entry.name);
    }
    return names;
}

void Package::save(const std::filesystem::path& file) const {
    std::string bytes;
    try {
        bytes = archive_bytes();
    } catch (const DocweaveError& error) {
        throw DocweaveError("cannot save " + quoted(file) + ": " + error.what());
    }
    try {
        kestrune::replace_file(file, bytes);
    } catch (const std::system_error& error) {
        throw DocweaveError(error.what());
    }
}

std::string Package::archive_bytes() const {
    // Written parts are compressed afresh; every other entry is copied as it was read.
    std::vector<ZipEntry> rewritten(parts_.size());
    std::vector<std::string> compressed(parts_.size());
    std::vector<const ZipEntry*> entries;
    entries.reserve(parts_.size());
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Part& part = parts_[i];
        if (!part.written) {
            entries.push_back(&part.entry);
            continue;
        }
        ZipEntry& entry = rewritten[i];
        entry = part.entry;
        entry.flags &= kFlagUtf8Name;
        entry.version_needed = 20;
        compress_into(*part.written, kDeflateLevel, entry, compressed[i]);
        entries.push_back(&entry);
    }
    std::string bytes;
    write_zip(entries, archive_comment_, bytes);
    return bytes;
}

}  // namespace docweave
