/*
 * Packs the PDFs of the given book rows and a CSV of the same rows into one zip.
 * write_book_pdf_zip first works on copies of the rows: it checks that each PDF exists, gives it a
 * distinct archive name through EntryNames, and builds the CSV from the renamed copies. Only then
 * does ZipArchive collect the members at a PendingFile's path. libzip reads the PDFs when the
 * archive is saved, so the CSV text and the files must still be there at that point, and the
 * commit comes last.
 */
#include "host/book/book_pdf_zip.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_set>

#include "common/pending_file.h"
#include "host/book/book_csv.h"

namespace kestrune::receipt {

namespace {

namespace fs = std::filesystem;

constexpr zip_flags_t kUtf8Name = ZIP_FL_ENC_UTF_8;

// The archive while it is built; discarded by the destructor unless saved.
class ZipArchive {
  public:
    // Writes to `path`; messages name `file`, the archive's final name.
    ZipArchive(const fs::path& path, const fs::path& file) : file_(file) {
        int code = 0;
        archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (archive_ == nullptr) {
            // Without an archive handle there is only the code to go by; the text is copied
            // because zip_error_fini frees it.
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            fail(text);
        }
    }
    ~ZipArchive() {
        if (archive_ != nullptr) {
            zip_discard(archive_);
        }
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Adds the file `source` (read when the archive is saved) under `name`.
    void add_file(const std::string& name, const fs::path& source) {
        add(name, zip_source_file(archive_, source.c_str(), 0, -1));
    }
    // Adds `bytes` under `name`. REQUIRES: `bytes` outlives save().
    void add_bytes(const std::string& name, const std::string& bytes) {
        add(name, zip_source_buffer(archive_, bytes.data(), bytes.size(), 0));
    }

    // Writes the archive, reading every file added.
    void save() {
        // A failed zip_close leaves the archive open, so its error can still be read and the
        // destructor discards it. After a success the handle is gone and must be cleared.
        if (zip_close(archive_) != 0) {
            fail(zip_strerror(archive_));
        }
        archive_ = nullptr;
    }

  private:
    void add(const std::string& name, zip_source_t* source) {
        // libzip takes over the source only when zip_file_add succeeds; after a failure it is
        // still ours to free.
        if (source == nullptr || zip_file_add(archive_, name.c_str(), source, kUtf8Name) < 0) {
            const std::string text = zip_strerror(archive_);
            if (source != nullptr) {
                zip_source_free(source);
            }
            fail("\"" + name + "\": " + text);
        }
    }
    [[noreturn]] void fail(const std::string& text) const {
        throw std::runtime_error("cannot write the archive \"" + file_.string() + "\": " + text);
    }

    zip_t* archive_ = nullptr;
    const fs::path& file_;
};

// Gives each PDF a name of its own inside the archive.
class EntryNames {
  public:
    // With "a.pdf" already taken, "A.pdf" becomes "A (2).pdf" and a further "a.pdf" becomes "a
    // (3).pdf", since the comparison ignores case but the spelling is kept.
    std::string name_for(const fs::path& pdf) {
        std::string name = pdf.filename().string();
        for (char& c : name) {
            // As a signed char, each byte of a Chinese character would be negative, fall below
            // 0x20 and be replaced.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F || c == '\\' || c == '/') {
                c = '_';
            }
        }
        if (name.empty() || name == "." || name == "..") {
            name = "收據.pdf";
        }
        const std::size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string extension = stem.size() == name.size() ? "" : name.substr(dot);
        std::string candidate = name;
        for (int copy = 2; !taken_.insert(folded(candidate)).second; ++copy) {
            candidate = stem + " (" + std::to_string(copy) + ")" + extension;
        }
        return candidate;
    }

  private:
    // Extractors on case-insensitive file systems see "A.pdf" and "a.pdf" as one file.
    static std::string folded(std::string name) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return name;
    }

    // The CSV's name is taken from the start, so no PDF can claim it.
    std::unordered_set<std::string> taken_{folded(kZipCsvName)};
};

}  // namespace

void write_book_pdf_zip(const fs::path& file, const std::vector<const BookEntry*>& rows) {
    // The rows as the CSV inside lists them, each PDF under its name in the archive.
    std::vector<BookEntry> listed;
    listed.reserve(rows.size());
    std::vector<std::pair<std::string, fs::path>> pdfs;
    EntryNames names;
    for (const BookEntry* entry : rows) {
        BookEntry& row = listed.emplace_back(*entry);
        if (entry->pdf.empty()) {
            continue;
        }
        std::error_code error;
        // Checked before the PendingFile is made, so the message can name the receipt; the
        // error_code overload turns a failed lookup into "missing" as well.
        if (!fs::is_regular_file(entry->pdf, error)) {
            throw std::runtime_error("cannot write the archive \"" + file.string() +
                                     "\": the PDF of receipt " + entry->number + " (" +
                                     entry->buyer + ") is missing: " + entry->pdf);
        }
        row.pdf = names.name_for(entry->pdf);
        pdfs.emplace_back(row.pdf, entry->pdf);
    }
    std::vector<const BookEntry*> listed_rows;
    listed_rows.reserve(listed.size());
    // Pointers are taken only once `listed` is complete, as growth could move its rows.
    for (const BookEntry& row : listed) {
        listed_rows.push_back(&row);
    }
    const std::string csv = book_csv(listed_rows);

    PendingFile pending(file);
    {
        ZipArchive archive(pending.path(), file);
        archive.add_bytes(kZipCsvName, csv);
        for (const auto& [name, pdf] : pdfs) {
            archive.add_file(name, pdf);
        }
        archive.save();
    }
    pending.commit();
}

}  // namespace kestrune::receipt
