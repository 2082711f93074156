// Writing a zip archive from entries whose data is already compressed.
//
// Layout written (PKWARE APPNOTE 6.3): for each entry in order, a local header (sizes and CRC
// in it, never a data descriptor) followed by its compressed data; then the central directory
// with one header per entry; then the end-of-central-directory record and the archive comment.
// Every field an entry carries (times, flags, attributes, extra fields, comment) is written as
// it is, so an entry read by read_zip comes out with the same data, CRC and metadata.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Docweave/package/zip_entry.h"

namespace docweave {

// Appends the archive of `entries` (in that order) and `comment` to `out`. Throws DocweaveError
// when the archive would need Zip64 records (more than 65535 entries, an offset or size beyond
// 4 GiB - 1), which a package within this layer's size bounds never does.
void write_zip(const std::vector<const ZipEntry*>& entries, std::string_view comment,
               std::string& out);

}  // namespace docweave
