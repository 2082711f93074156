// One entry of a zip archive as this package layer keeps it, and the checks every entry name
// passes. The fields are those of the zip central directory (PKWARE APPNOTE 4.3.12); keeping
// them all lets an unchanged entry be written back exactly as it was read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace docweave {

struct ZipEntry {
    std::string name;  // raw bytes as stored (UTF-8 when flag bit 11 is set)
    std::uint16_t version_made_by = 20;
    std::uint16_t version_needed = 20;
    std::uint16_t flags = 0;   // general purpose bits; bit 3 (data descriptor) is never written
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0x21;  // 1980-01-01, what Word writes
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint16_t internal_attributes = 0;
    std::uint32_t external_attributes = 0;
    std::string local_extra;    // extra fields of the local header, without Zip64 records
    std::string central_extra;  // extra fields of the central header, without Zip64 records
    std::string comment;
    std::string_view data;  // the compressed bytes; the owner of the entry owns what this views
};

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

// The most entries an archive may hold: the most a zip without Zip64 records can list (0xFFFF
// marks Zip64), which is all the writer produces; a word-processing package has a few hundred.
inline constexpr std::size_t kMaxEntries = 0xFFFE;

// Why `name` may not be an entry name, or nothing when it may: empty, a NUL byte, an absolute
// path ("/x", "\x", "C:x"), or a ".." segment (separators "/" and "\"). Such names would let a
// tool that extracts the package write outside its folder.
std::optional<std::string> unsafe_name_reason(std::string_view name);

// `name` in double quotes for a message, control bytes shown as \xNN so that none can cut the
// message short or hide part of the name.
std::string quoted_name(std::string_view name);

}  // namespace docweave
