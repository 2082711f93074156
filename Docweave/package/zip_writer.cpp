#include "Docweave/package/zip_writer.h"

#include <cstdint>
#include <limits>

#include "Docweave/package/error.h"
#include "Docweave/package/zip_bytes.h"

namespace docweave {
namespace {

constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

std::uint32_t narrow32(std::uint64_t value) {
    if (value >= kMax32) {
        throw DocweaveError("the package is too large to save (over 4 GiB without Zip64)");
    }
    return static_cast<std::uint32_t>(value);
}

std::uint16_t narrow16(std::size_t value, const char* what) {
    if (value > 0xFFFF) {
        throw DocweaveError(std::string("cannot save the package: ") + what + " too long");
    }
    return static_cast<std::uint16_t>(value);
}

// The fields local and central headers share, from "version needed" to the name length.
void append_common_fields(std::string& out, const ZipEntry& entry) {
    append_u16(out, entry.version_needed);
    append_u16(out, entry.flags & ~kFlagDataDescriptor);
    append_u16(out, entry.method);
    append_u16(out, entry.dos_time);
    append_u16(out, entry.dos_date);
    append_u32(out, entry.crc32);
    append_u32(out, narrow32(entry.compressed_size));
    append_u32(out, narrow32(entry.uncompressed_size));
    append_u16(out, narrow16(entry.name.size(), "an entry name is"));
}

}  // namespace

void write_zip(const std::vector<const ZipEntry*>& entries, std::string_view comment,
               std::string& out) {
    if (entries.size() > kMaxEntries) {
        throw DocweaveError("cannot save the package: more than " + std::to_string(kMaxEntries) +
                            " entries");
    }
    std::size_t size = out.size() + 22 + comment.size();
    for (const ZipEntry* entry : entries) {
        size += 30 + 46 + 2 * entry->name.size() + entry->local_extra.size() +
                entry->central_extra.size() + entry->comment.size() + entry->data.size();
    }
    out.reserve(size);

    const std::size_t archive_start = out.size();
    std::vector<std::uint32_t> offsets;
    offsets.reserve(entries.size());
    for (const ZipEntry* entry : entries) {
        offsets.push_back(narrow32(out.size() - archive_start));
        append_u32(out, 0x04034b50);
        append_common_fields(out, *entry);
        append_u16(out, narrow16(entry->local_extra.size(), "an extra field is"));
        out += entry->name;
        out += entry->local_extra;
        out += entry->data;
    }
    const std::uint32_t directory_offset = narrow32(out.size() - archive_start);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = *entries[i];
        append_u32(out, 0x02014b50);
        append_u16(out, entry.version_made_by);
        append_common_fields(out, entry);
        append_u16(out, narrow16(entry.central_extra.size(), "an extra field is"));
        append_u16(out, narrow16(entry.comment.size(), "an entry comment is"));
        append_u16(out, 0);  // disk number
        append_u16(out, entry.internal_attributes);
        append_u32(out, entry.external_attributes);
        append_u32(out, offsets[i]);
        out += entry.name;
        out += entry.central_extra;
        out += entry.comment;
    }
    const std::uint32_t directory_size = narrow32(out.size() - archive_start - directory_offset);
    append_u32(out, 0x06054b50);
    append_u16(out, 0);  // this disk
    append_u16(out, 0);  // disk holding the central directory
    append_u16(out, static_cast<std::uint16_t>(entries.size()));
    append_u16(out, static_cast<std::uint16_t>(entries.size()));
    append_u32(out, directory_size);
    append_u32(out, directory_offset);
    append_u16(out, narrow16(comment.size(), "the archive comment is"));
    out += comment;
}

}  // namespace docweave
