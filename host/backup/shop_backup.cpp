/*
 * Packs a shop's settings, stamps, template and receipt folders into one compressed tar, and puts
 * the files back at the absolute paths they came from. Writing runs from write_shop_backup through
 * BackupWriter, which numbers the files and gathers the manifest, to ArchiveWriter and a
 * PendingFile's descriptor; finish() has to come before commit(), since it adds the manifest and
 * completes the archive. Restoring reads the archive twice, because the manifest is its last
 * entry: read_manifest learns and checks where each entry goes, then a second ArchiveReader pass
 * writes the files out.
 */
#include "host/backup/shop_backup.h"
#include "host/receipt/book_folders.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/pending_file.h"
#include "host/receipt/receipt_folder.h"
#include "host/receipt/receipt_issuer.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestName = "kestrune-backup.json";
constexpr const char* kFormat = "kestrune-receipt backup";
// read_manifest accepts this exact number only, so raising it refuses the backups written before
// unless the check there is widened as well.
constexpr int kVersion = 1;
// A larger manifest is refused unread: ours lists paths, a few megabytes for years of receipts.
constexpr la_int64_t kLargestManifest = 64 << 20;
// 64 << 10 is 65536 bytes; it sizes both libarchive's reads of the archive and the stack buffer in
// read_data.
constexpr std::size_t kBlock = 64 << 10;

[[noreturn]] void fail(const fs::path& archive, const std::string& what) {
    throw std::runtime_error("backup \"" + archive.string() + "\": " + what);
}

// libarchive gives a null text when it has recorded no error, and building a std::string from null
// is undefined, hence the fallback.
std::string archive_error(struct archive* handle) {
    const char* text = archive_error_string(handle);
    return text != nullptr ? text : "unknown error";
}

// Whether `file` lies inside `folder`.
bool is_inside(const fs::path& file, const fs::path& folder) {
    // With no folder given nothing counts as inside, so the caller's add() still takes the file.
    if (folder.empty()) {
        return false;
    }
    // Both paths are canonical before they are compared, so links and ".." in them do not hide
    // where the file is. For the folder /usr/share/k, /usr/share/k/a.png gives "a.png" (inside)
    // and /home/u/a.png gives "../../../home/u/a.png" (outside).
    std::error_code error;
    const fs::path relative =
        fs::weakly_canonical(file, error).lexically_relative(fs::weakly_canonical(folder, error));
    return !relative.empty() && *relative.begin() != "..";
}

std::string read_whole_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The file is read whole because its size goes into the tar header, ahead of the
    // data.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        throw std::runtime_error("cannot read \"" + file.string() + "\" for the backup");
    }
    return bytes;
}

// The archive being written into a PendingFile's descriptor.
class ArchiveWriter {
  public:
    ArchiveWriter(int descriptor, const fs::path& archive)
        : handle_(archive_write_new()), archive_(archive) {
        if (handle_ == nullptr || archive_write_add_filter_zstd(handle_) != ARCHIVE_OK ||
            archive_write_set_format_pax_restricted(handle_) != ARCHIVE_OK ||
            archive_write_open_fd(handle_, descriptor) != ARCHIVE_OK) {
            fail(archive_, "cannot start the archive: " + archive_error(handle_));
        }
    }
    ~ArchiveWriter() { archive_write_free(handle_); }
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void add(const std::string& name, const std::string& bytes) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0600);
        // Tar stores the size before the contents, so it has to be set before the header is
        // written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_mtime(entry, std::time(nullptr), 0);  // when it was backed up
        // A warning from the header or a short write counts as failure too; an empty file passes,
        // with 0 bytes written of 0.
        const bool written = archive_write_header(handle_, entry) == ARCHIVE_OK &&
                             archive_write_data(handle_, bytes.data(), bytes.size()) ==
                                 static_cast<la_ssize_t>(bytes.size());
        // Freed before the check, because fail() throws and would leak the entry.
        archive_entry_free(entry);
        if (!written) {
            fail(archive_, "cannot write " + name + ": " + archive_error(handle_));
        }
    }

    // The last blocks are written here, so an error such as a full disk may show only now. The
    // destructor would also close the archive, but it drops the result.
    void close() {
        if (archive_write_close(handle_) != ARCHIVE_OK) {
            fail(archive_, "cannot finish the archive: " + archive_error(handle_));
        }
    }

  private:
    struct archive* handle_;
    // A reference: the path given to the constructor has to outlive this object.
    const fs::path& archive_;
};

// Adds files to the archive, keeping the manifest.
class BackupWriter {
  public:
    BackupWriter(int descriptor, const fs::path& archive) : writer_(descriptor, archive) {}

    void add_file(const fs::path& file) {
        // The manifest's length is the next free number: files/0 when it is empty, files/1 after
        // one push_back. Each file added therefore has to be listed before the next one is named.
        const std::string name = "files/" + std::to_string(manifest_.size());
        writer_.add(name, read_whole_file(file));
        // The path is stored absolute and in normal form because read_manifest refuses it
        // otherwise.
        manifest_.push_back(
            {{"entry", name}, {"path", fs::absolute(file).lexically_normal().string()}});
    }

    // To be called once, after the last add_file: the manifest lists what was added so far, and
    // the closed archive takes no more entries.
    void finish() {
        const nlohmann::ordered_json manifest = {
            {"format", kFormat}, {"version", kVersion}, {"files", manifest_}};
        writer_.add(kManifestName, manifest.dump(1));
        writer_.close();
    }

  private:
    ArchiveWriter writer_;
    // Starts as an array, not null, so that a backup without files still has "files": [].
    nlohmann::ordered_json manifest_ = nlohmann::ordered_json::array();
};

// The files of a receipt folder a backup holds: its regular files that are not hidden.
std::vector<fs::path> folder_files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // is_regular_file follows links, so links are ruled out separately. Subfolders are not
        // entered.
        if (entry.is_regular_file() && !entry.is_symlink() && !name.starts_with(".")) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes the numbering of the entries repeatable for
    // the same files.
    std::sort(files.begin(), files.end());
    return files;
}

// The archive being read.
class ArchiveReader {
  public:
    explicit ArchiveReader(const fs::path& archive)
        : handle_(archive_read_new()), archive_(archive) {
        if (handle_ == nullptr || archive_read_support_filter_all(handle_) != ARCHIVE_OK ||
            archive_read_support_format_tar(handle_) != ARCHIVE_OK ||
            archive_read_open_filename(handle_, archive.c_str(), kBlock) != ARCHIVE_OK) {
            fail(archive_, "cannot open: " + archive_error(handle_));
        }
    }
    ~ArchiveReader() { archive_read_free(handle_); }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next entry; nullptr at the end.
    archive_entry* next() {
        // The entry belongs to the handle and is reused by the next call, so take what you need
        // from it before calling next() again.
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(handle_, &entry);
        if (status == ARCHIVE_EOF) {
            return nullptr;
        }
        if (status != ARCHIVE_OK) {
            fail(archive_, "damaged: " + archive_error(handle_));
        }
        return entry;
    }

    // Passes the current entry's data to `sink` block by block.
    template <class Sink>
    void read_data(Sink&& sink) {
        // The buffer is overwritten by each read, so the sink has to use or copy its block before
        // it returns.
        char block[kBlock];
        for (;;) {
            const la_ssize_t read = archive_read_data(handle_, block, sizeof block);
            if (read < 0) {
                fail(archive_, "damaged: " + archive_error(handle_));
            }
            if (read == 0) {
                return;
            }
            sink(std::string_view(block, static_cast<std::size_t>(read)));
        }
    }

  private:
    struct archive* handle_;
    const fs::path& archive_;
};

// The manifest's files: entry name -> where it goes.
std::map<std::string, fs::path> read_manifest(const fs::path& archive) {
    // The loop runs on to the end of the archive even after the manifest is found, so damage
    // libarchive notices on the way is reported before anything is restored.
    ArchiveReader reader(archive);
    std::optional<std::string> text;
    while (archive_entry* entry = reader.next()) {
        if (std::string_view(archive_entry_pathname(entry)) != kManifestName) {
            continue;
        }
        if (archive_entry_filetype(entry) != AE_IFREG ||
            archive_entry_size(entry) > kLargestManifest) {
            fail(archive, "its manifest is not a plain file of a sensible size");
        }
        // emplace() starts with an empty text, so if two entries bear the manifest's name the last
        // one counts.
        text.emplace();
        reader.read_data([&](std::string_view block) { text->append(block); });
    }
    if (!text) {
        fail(archive, "not a backup of kestrune-receipt (no " + std::string(kManifestName) + ")");
    }
    std::map<std::string, fs::path> files;
    try {
        const nlohmann::json manifest = nlohmann::json::parse(*text);
        if (manifest.at("format") != kFormat || manifest.at("version") != kVersion) {
            fail(archive, "a backup of another format or version");
        }
        for (const nlohmann::json& file : manifest.at("files")) {
            const fs::path path = file.at("path").get<std::string>();
            const std::string name = file.at("entry").get<std::string>();
            // Normal form rules out detours: "/home/u/../x" normalises to "/home/x", differs from
            // itself and is refused. emplace() returns false for an entry name listed twice.
            if (!path.is_absolute() || path.lexically_normal() != path || name == kManifestName ||
                !files.emplace(name, path).second) {
                fail(archive, "its manifest names \"" + path.string() +
                                  "\" in a way it never "
                                  "writes");
            }
        }
    } catch (const nlohmann::json::exception& malformed) {
        // Missing keys and wrong types land here through at() and get(). The fail() calls inside
        // the try throw std::runtime_error, which this handler lets through unchanged.
        fail(archive, std::string("its manifest cannot be read: ") + malformed.what());
    }
    return files;
}

}  // namespace

void write_shop_backup(const fs::path& archive, const fs::path& settings_file,
                       const ReceiptSettings& settings, const fs::path& shipped_resources) {
    std::error_code error;
    // An early answer before anything is read; commit() is told to refuse as well, for an archive
    // that turns up while this one is being written.
    if (fs::exists(archive, error)) {
        fail(archive, "is there already; a backup never replaces a file");
    }
    PendingFile pending(archive);
    BackupWriter backup(pending.descriptor(), archive);
    std::set<fs::path> added;
    const auto add = [&](const fs::path& file) {
        // A file that is missing is left out without an error. The set keeps a file named twice,
        // say one picture used for both stamps, from being stored twice, which a restore would
        // refuse as already there.
        if (fs::is_regular_file(file, error) &&
            added.insert(fs::absolute(file).lexically_normal()).second) {
            backup.add_file(file);
        }
    };
    add(settings_file);
    for (const fs::path& file :
         {settings.exempt_stamp_picture, settings.owner_seal_picture, settings.template_path}) {
        if (!file.empty() && !is_inside(file, shipped_resources)) {
            add(file);
        }
    }
    for (const fs::path& folder : book_folders(settings)) {
        if (!fs::is_directory(folder, error)) {
            continue;
        }
        // Each folder is held for its own turn of the loop only, so the folders are consistent one
        // by one, not all at a single instant.
        const ReceiptFolder held(folder);  // no receipt is issued into it while it is read
        for (const fs::path& file : folder_files(folder)) {
            add(file);
        }
    }
    backup.finish();
    pending.commit(Existing::refuse);
}

std::vector<fs::path> restore_shop_backup(const fs::path& archive) {
    const std::map<std::string, fs::path> files = read_manifest(archive);
    std::error_code error;
    for (const auto& [name, path] : files) {
        // symlink_status does not follow links, so a dangling link also counts as something there.
        // The loop checks all paths before the first file is written.
        if (fs::exists(fs::symlink_status(path, error))) {
            fail(archive, "\"" + path.string() +
                              "\" is there already; a backup is restored only into an empty "
                              "place, so nothing was restored");
        }
    }
    std::vector<fs::path> restored;
    try {
        ArchiveReader reader(archive);
        while (archive_entry* entry = reader.next()) {
            // The entry's name serves only as a key; the destination comes from the manifest
            // checked above.
            const auto found = files.find(archive_entry_pathname(entry));
            if (found == files.end()) {
                continue;
            }
            if (archive_entry_filetype(entry) != AE_IFREG) {
                fail(archive, std::string(archive_entry_pathname(entry)) + " is not a file");
            }
            fs::create_directories(found->second.parent_path());
            PendingFile file(found->second);
            reader.read_data([&](std::string_view block) { file.write(block); });
            file.commit(Existing::refuse);
            // Listed only after commit() has succeeded: the handler below removes what is listed,
            // and must not remove a file that was there before and made commit() refuse.
            restored.push_back(found->second);
        }
        // With three files in the manifest and two found, this throws, and the handler removes
        // those two.
        if (restored.size() != files.size()) {
            fail(archive, "damaged: its manifest names files it does not hold");
        }
    } catch (...) {
        for (const fs::path& file : restored) {
            // The error_code overload does not throw, so a failed removal neither stops the others
            // nor replaces the exception passed on below.
            fs::remove(file, error);
        }
        throw;
    }
    return restored;
}

}  // namespace kestrune::receipt
