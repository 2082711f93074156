// An OOXML package (.docx): a zip archive opened whole into memory.
//
// What it promises:
// - Parts keep the order they had in the archive, except that [Content_Types].xml always comes
//   first (Word expects it there), whatever position the producer gave it.
// - A part never written is saved byte for byte: its compressed bytes, CRC, sizes, time stamp,
//   flags, attributes, comment and extra fields are copied as they are, never re-compressed.
//   Only what the zip framing needs changes: sizes move from a data descriptor into the local
//   header, and Zip64 fields become plain ones (a package within the size bounds never needs
//   them). The archive comment is kept too.
// - A written part replaces the old one in place, or is appended at the end when new; it is
//   compressed when saving (raw deflate, or stored when deflate would not make it smaller).
//   Writing back the very bytes a part of the opened file holds changes nothing: that part is
//   still saved byte for byte, so a caller may write back every part it parsed.
// - save() writes a temporary file in the target's folder and renames it over the target, so a
//   failed save leaves no partial file and the old target untouched. The package holds all its
//   bytes in memory, so saving over the file it was opened from works.
// - Hostile input gives a DocweaveError, never a crash, hang or unbounded memory: a file that is
//   not a zip or is truncated (a document encrypted with a password, which Office stores as an
//   OLE compound file, and an older binary Office file each say what they are), encrypted
//   entries, compression
//   other than stored/deflate, part names that are absolute or contain "..", duplicate names,
//   and parts whose declared or actual inflated size exceeds kMaxPartSize (or, all parts
//   together, kMaxTotalSize). Inflating stops at the declared size; the header is never trusted
//   alone (the data must also inflate to exactly that size with the stated CRC). A package that
//   is also an OpenDocument package (it holds "mimetype" or "META-INF/manifest.xml") is refused
//   as "not only a Word document": an office reading it would show the other document.
//
// The package knows nothing of what its parts mean: which part is the main document is the
// WordprocessingML layer's question (wordml/document_parts.h). Part names are compared exactly
// as stored in the zip (case matters).
//
// Thread rule: not thread-safe; one owner at a time. Copies are independent packages (they share
// the immutable bytes of the opened file).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Docweave/package/zip_entry.h"

namespace docweave {

class Package {
  public:
    // Largest inflated size of one part, and of all parts of a package together; also the
    // largest package file open() reads.
    static constexpr std::uint64_t kMaxPartSize = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kMaxTotalSize = std::uint64_t{1} << 30;

    // Reads `file` whole and checks its zip structure (not the parts' contents, which are
    // inflated and checked when read). Throws DocweaveError naming the file and the fault.
    static Package open(const std::filesystem::path& file);

    // Whether a part (or other zip entry) of exactly this name exists, e.g. "word/document.xml".
    bool has_part(std::string_view name) const;

    // The part's inflated bytes (a written part: the bytes last written). Throws DocweaveError
    // when the part is absent, or its data is corrupt, oversized or fails its CRC.
    std::string read_part(std::string_view name) const;

    // Replaces the part's bytes, or adds the part at the end when it does not exist.
    // REQUIRES: `name` is a relative zip name ("word/media/image1.png"): not empty, not starting
    // with "/" or a drive letter, no ".." segment, not ending in "/"; `bytes` at most
    // kMaxPartSize. Throws DocweaveError otherwise.
    void write_part(std::string_view name, std::string bytes);

    // Removes the part (or other entry) of exactly this name; false when there is none.
    bool remove_part(std::string_view name);

    // Every entry name, in the order save() writes them.
    std::vector<std::string> part_names() const;

    // Writes the package to `file` (temporary file in the same folder, then rename). Throws
    // DocweaveError naming the file when anything fails; the target is then unchanged.
    void save(const std::filesystem::path& file) const;
    // The bytes save() would write, for a caller that writes them somewhere of its own. Throws
    // DocweaveError when the package cannot be framed.
    std::string archive_bytes() const;

  private:
    struct Part {
        ZipEntry entry;                      // as read; `entry.data` views `archive_`
        std::optional<std::string> written;  // inflated bytes given to write_part, if any
        bool in_archive = true;              // false: added by write_part, `entry.data` empty
    };

    Package() = default;
    const Part& find(std::string_view name) const;

    std::filesystem::path source_;                // the opened file, for messages
    std::shared_ptr<const std::string> archive_;  // the opened file's bytes
    std::string archive_comment_;
    std::vector<Part> parts_;
    std::map<std::string, std::size_t, std::less<>> index_;  // name -> position in parts_
};

}  // namespace docweave
