// Turning a part's bytes into an entry's compressed data and back (raw deflate, RFC 1951),
// with libdeflate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Docweave/package/zip_entry.h"

namespace docweave {

// The inflated bytes of `entry`. The output buffer is exactly the declared size and inflating
// stops when it is full, so memory never exceeds what the header declared (which read_zip has
// bounded). Throws DocweaveError naming the entry when the data is not valid deflate, inflates to
// more or fewer bytes than declared, or fails its CRC.
std::string inflate_entry(const ZipEntry& entry);

// Whether `entry`'s data inflates to exactly `bytes`. Cheap when it does not: only bytes of the
// entry's size and CRC are inflated and compared. Damaged data never holds anything.
bool holds(const ZipEntry& entry, std::string_view bytes);

// Compressed data for `bytes`: fills `entry`'s method, CRC, sizes and `data` (viewing
// `storage`, which receives the compressed bytes). Deflates at `level`, or stores the bytes
// (viewing `bytes` then) when deflate would not make them smaller.
// REQUIRES: `bytes` and `storage` outlive `entry.data`.
void compress_into(std::string_view bytes, int level, ZipEntry& entry, std::string& storage);

}  // namespace docweave
