// Reading the structure of a zip archive held in memory.
//
// Layout read (PKWARE APPNOTE 6.3): local entries, each a local header followed by its
// compressed data; then the central directory, one header per entry; then, for Zip64 archives,
// the Zip64 end record and its locator; then the end-of-central-directory record and the archive
// comment. The central directory is the authority on sizes and CRCs (a local header may defer
// them to a data descriptor); each local header is still checked to name the same entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Docweave/package/zip_entry.h"

namespace docweave {

struct ZipArchive {
    std::vector<ZipEntry> entries;  // in central-directory order
    std::string comment;
};

struct ZipLimits {
    std::uint64_t max_entry_size;  // largest declared inflated size of one entry
    std::uint64_t max_total_size;  // largest sum of declared inflated sizes
};

// Reads the entries of the archive `bytes`. The entries' `data` views `bytes`, which must
// outlive them. Throws DocweaveError, whose message names the entry but not the file (the caller
// adds that), when `bytes` is not a zip, is truncated or inconsistent, spans several volumes,
// holds more than kMaxEntries entries, an encrypted entry, a method other than stored/deflated,
// an unsafe or duplicate name, or declared sizes beyond `limits` or beyond what the compressed
// size can inflate to.
ZipArchive read_zip(std::string_view bytes, const ZipLimits& limits);

}  // namespace docweave
