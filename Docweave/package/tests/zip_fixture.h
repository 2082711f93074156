// Zip archives for the package tests: real ones written by libzip (the library Word-like
// producers and our own tools use), and hand-made ones for what libzip refuses to write
// (unsafe names, lying sizes, duplicate names, Zip64 records, deflate bombs).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/testing/test_support.h"

namespace docweave::fixture {

using kestrune::testing::folder_listing;
using kestrune::testing::read_file;
using kestrune::testing::ScratchFolder;
using kestrune::testing::write_file;

struct FixturePart {
    std::string name;
    std::string bytes;
    int level = 6;  // deflate level; 0 stores the part
};

// The parts of a small word-processing package, [Content_Types].xml not first (the package layer
// must move it), one picture stored the way Word stores media, and an empty part.
std::vector<FixturePart> sample_docx_parts();

// Writes `parts` in order with libzip. Each entry gets a fixed time stamp; the second part also
// gets an extra field, and the archive the comment "made by the fixture".
void make_zip(const std::filesystem::path& file, const std::vector<FixturePart>& parts);

// One entry as libzip reads it (with ZIP_CHECKCONS): name, method, CRC, inflated size, time and
// its compressed bytes exactly as stored.
struct RawEntry {
    std::string name;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint64_t size;
    std::time_t mtime;
    std::string compressed;
    std::string extra;  // the central extra fields, as libzip lists them
};
std::vector<RawEntry> raw_entries(const std::filesystem::path& file);
std::string archive_comment(const std::filesystem::path& file);
// The inflated bytes of one entry, read by libzip.
std::string libzip_inflated(const std::filesystem::path& file, const std::string& name);

// Raw deflate of `bytes` (libdeflate, level 6).
std::string deflated(std::string_view bytes);
std::uint32_t crc32(std::string_view bytes);

// A deflate stream that inflates to at least `inflated_size` zero bytes while staying about 1032
// times smaller: one dynamic-Huffman block whose 258-byte matches cost two bits each.
std::string deflate_bomb(std::uint64_t inflated_size);

struct HandEntry {
    std::string name;
    std::string data;  // compressed bytes as stored
    std::uint16_t method = 8;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t declared_size = 0;  // inflated size written in the headers
    std::string local_name;           // name in the local header when it should differ
};
// A stored entry / a deflated entry with honest sizes and CRC.
HandEntry stored_entry(std::string name, std::string_view bytes);
HandEntry deflated_entry(std::string name, std::string_view bytes);

// A zip archive of `entries`, written byte by byte. With `zip64`, every size and offset goes
// through Zip64 extra fields and the archive ends with Zip64 end records; the local headers then
// also announce a data descriptor (flag bit 3) and leave CRC and sizes zero, as streaming
// producers do, with the descriptor after the data.
std::string hand_made_zip(const std::vector<HandEntry>& entries, bool zip64 = false);

}  // namespace docweave::fixture
