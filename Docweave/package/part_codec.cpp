/*
 * Converts a part between its plain bytes and the method, sizes, CRC and data view held in a
 * ZipEntry. On reading, a deflated entry is inflated into a buffer of its declared size and must
 * fill it exactly; the CRC is then compared for both methods, and a mismatch leaves as a
 * DocweaveError. The comparison helper reuses that path but turns the error into false. On
 * writing, the CRC and plain size are recorded first, then the smaller of deflated and stored
 * output becomes the entry's data.
 */
#include "Docweave/package/part_codec.h"

#include <libdeflate.h>

#include <memory>

#include "Docweave/package/error.h"

namespace docweave {
namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

std::uint32_t crc32_of(std::string_view bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

[[noreturn]] void corrupt(const ZipEntry& entry, const std::string& why) {
    throw DocweaveError("part " + quoted_name(entry.name) + " is corrupt: " + why);
}

}  // namespace

std::string inflate_entry(const ZipEntry& entry) {
    std::string bytes;
    if (entry.method == kMethodStored) {
        bytes.assign(entry.data);
    } else {
        bytes.resize(static_cast<std::size_t>(entry.uncompressed_size));
        const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
            libdeflate_alloc_decompressor());
        if (!decompressor) {
            throw DocweaveError("out of memory inflating part " + quoted_name(entry.name));
        }
        std::size_t consumed = 0;
        std::size_t produced = 0;
        switch (libdeflate_deflate_decompress_ex(decompressor.get(), entry.data.data(),
                                                 entry.data.size(), bytes.data(), bytes.size(),
                                                 &consumed, &produced)) {
            case LIBDEFLATE_SUCCESS:
                break;
            case LIBDEFLATE_INSUFFICIENT_SPACE:
                corrupt(entry, "it inflates beyond its declared size of " +
                                   std::to_string(entry.uncompressed_size) + " bytes");
            default:
                corrupt(entry, "its deflate data is invalid");
        }
        // Given a place to put the produced count, libdeflate reports success even when the output
        // is short, so the length is compared here. Otherwise the zero-filled tail of the buffer
        // would pass as part data until the CRC check.
        if (produced != bytes.size()) {
            corrupt(entry, "it inflates to " + std::to_string(produced) +
                               " bytes, not its declared " +
                               std::to_string(entry.uncompressed_size));
        }
    }
    if (crc32_of(bytes) != entry.crc32) {
        corrupt(entry, "CRC mismatch");
    }
    return bytes;
}

bool holds(const ZipEntry& entry, std::string_view bytes) {
    if (bytes.size() != entry.uncompressed_size || crc32_of(bytes) != entry.crc32) {
        return false;
    }
    // Equal size and CRC do not prove equal bytes, so the data is inflated and compared in full.
    try {
        return inflate_entry(entry) == bytes;
    } catch (const DocweaveError&) {
        return false;
    }
}

void compress_into(std::string_view bytes, int level, ZipEntry& entry, std::string& storage) {
    entry.crc32 = crc32_of(bytes);
    entry.uncompressed_size = bytes.size();
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(level));
    if (!compressor) {
        throw DocweaveError("out of memory compressing part " + quoted_name(entry.name));
    }
    // The output goes to a buffer of the worst case's size that is never zero-filled: only the
    // pages deflate writes are touched, a fraction of a part's size, and only the result is
    // copied. A part that deflate would not make smaller is stored.
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), bytes.size());
    const auto buffer = std::make_unique_for_overwrite<char[]>(bound);
    const std::size_t size = libdeflate_deflate_compress(compressor.get(), bytes.data(),
                                                         bytes.size(), buffer.get(), bound);
    // A size of 0 means the output did not fit the buffer. Equal size is no gain either: 100 bytes
    // that deflate to 100 are stored, and so is an empty part.
    if (size == 0 || size >= bytes.size()) {
        storage.clear();
        entry.method = kMethodStored;
        entry.data = bytes;
    } else {
        storage.assign(buffer.get(), size);
        entry.method = kMethodDeflated;
        // The view is taken after storage has its final content, since assigning to it may move
        // its buffer.
        entry.data = storage;
    }
    entry.compressed_size = entry.data.size();
}

}  // namespace docweave
