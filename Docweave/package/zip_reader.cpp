#include "Docweave/package/zip_reader.h"

#include <unordered_set>

#include "Docweave/package/error.h"
#include "Docweave/package/zip_bytes.h"

namespace docweave {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagMaskedHeaders = 0x2000;
constexpr std::uint16_t kMethodAes = 99;
// Deflate cannot inflate more than 1032 bytes per compressed byte (a 258-byte match costs at
// least two bits); a header claiming more describes data that cannot exist.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

[[noreturn]] void fail(const std::string& message) {
    throw DocweaveError(message);
}

struct EndRecord {
    std::size_t position = 0;  // where the first end record (Zip64 or classic) starts
    std::uint64_t entries = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t directory_offset = 0;
    std::string comment;
};

std::optional<std::size_t> find_end_record(std::string_view bytes) {
    if (bytes.size() < kEndRecordSize) {
        return std::nullopt;
    }
    const std::size_t last = bytes.size() - kEndRecordSize;
    const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    for (std::size_t pos = last + 1; pos-- > first;) {
        ByteReader record(bytes, pos);
        if (record.u32() == kEndSignature) {
            record.skip(16);
            if (pos + kEndRecordSize + record.u16() <= bytes.size()) {
                return pos;
            }
        }
    }
    return std::nullopt;
}

EndRecord read_end_record(std::string_view bytes) {
    const std::optional<std::size_t> found = find_end_record(bytes);
    if (!found) {
        if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
            fail("the zip archive is truncated (no end-of-central-directory record)");
        }
        fail("not a zip archive (no end-of-central-directory record)");
    }
    EndRecord end;
    end.position = *found;
    ByteReader record(bytes, *found + 4);
    const std::uint16_t disk = record.u16();
    const std::uint16_t directory_disk = record.u16();
    const std::uint16_t entries_on_disk = record.u16();
    end.entries = record.u16();
    end.directory_size = record.u32();
    end.directory_offset = record.u32();
    end.comment = std::string(record.take(record.u16()));
    const bool zip64 = end.entries == 0xFFFF || end.directory_size == 0xFFFFFFFF ||
                       end.directory_offset == 0xFFFFFFFF;
    if (!zip64) {
        if (disk != 0 || directory_disk != 0 || entries_on_disk != end.entries) {
            fail("multi-volume zip archives are not supported");
        }
        return end;
    }
    if (*found < kZip64LocatorSize) {
        fail("the zip archive is corrupt (Zip64 end-record locator missing)");
    }
    ByteReader locator(bytes, *found - kZip64LocatorSize);
    if (locator.u32() != kZip64LocatorSignature) {
        fail("the zip archive is corrupt (Zip64 end-record locator missing)");
    }
    locator.skip(4);
    const std::uint64_t zip64_position = locator.u64();
    if (zip64_position >= *found - kZip64LocatorSize) {
        fail("the zip archive is corrupt (Zip64 end record out of place)");
    }
    ByteReader zip64_record(bytes, zip64_position);
    if (zip64_record.u32() != kZip64EndSignature) {
        fail("the zip archive is corrupt (Zip64 end record missing)");
    }
    zip64_record.skip(12);  // record size, versions
    const std::uint32_t disk64 = zip64_record.u32();
    const std::uint32_t directory_disk64 = zip64_record.u32();
    const std::uint64_t entries_on_disk64 = zip64_record.u64();
    end.entries = zip64_record.u64();
    end.directory_size = zip64_record.u64();
    end.directory_offset = zip64_record.u64();
    if (disk64 != 0 || directory_disk64 != 0 || entries_on_disk64 != end.entries) {
        fail("multi-volume zip archives are not supported");
    }
    end.position = zip64_position;
    return end;
}

// The extra fields without Zip64 records (the writer never needs them), and the body of the
// Zip64 record when there is one. Extra fields that do not parse as records are kept as they
// are: some tools pad the local extra field with zero bytes.
std::string without_zip64(std::string_view extra, std::string_view* zip64_body) {
    std::string kept;
    ByteReader fields(extra, 0);
    while (fields.remaining() >= 4) {
        const std::size_t start = fields.position();
        const std::uint16_t id = fields.u16();
        const std::uint16_t size = fields.u16();
        if (fields.remaining() < size) {
            return std::string(extra);
        }
        const std::string_view body = fields.take(size);
        if (id == kZip64ExtraId) {
            if (zip64_body != nullptr) {
                *zip64_body = body;
            }
        } else {
            kept.append(extra.substr(start, 4 + size));
        }
    }
    if (fields.remaining() != 0) {
        return std::string(extra);
    }
    return kept;
}

void check_entry(const ZipEntry& entry) {
    const std::string name = quoted_name(entry.name);
    if (std::optional<std::string> reason = unsafe_name_reason(entry.name)) {
        fail("unsafe entry name " + name + ": " + *reason);
    }
    if ((entry.flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagMaskedHeaders)) != 0 ||
        entry.method == kMethodAes) {
        fail("entry " + name + " is encrypted; encrypted packages are not supported");
    }
    if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
        fail("entry " + name + " uses compression method " + std::to_string(entry.method) +
             "; only stored and deflated entries are supported");
    }
    if (entry.method == kMethodStored && entry.compressed_size != entry.uncompressed_size) {
        fail("entry " + name + " is corrupt (stored, but its two sizes differ)");
    }
    if (entry.method == kMethodDeflated &&
        entry.uncompressed_size > entry.compressed_size * kMaxDeflateRatio + 1024) {
        fail("entry " + name + " declares an inflated size of " +
             std::to_string(entry.uncompressed_size) + " bytes, more than its " +
             std::to_string(entry.compressed_size) + " compressed bytes can hold");
    }
}

ZipEntry read_central_header(ByteReader& directory, std::string_view bytes) {
    if (directory.u32() != kCentralSignature) {
        fail("the zip archive is corrupt (bad central directory header)");
    }
    ZipEntry entry;
    entry.version_made_by = directory.u16();
    entry.version_needed = directory.u16();
    entry.flags = directory.u16();
    entry.method = directory.u16();
    entry.dos_time = directory.u16();
    entry.dos_date = directory.u16();
    entry.crc32 = directory.u32();
    entry.compressed_size = directory.u32();
    entry.uncompressed_size = directory.u32();
    const std::uint16_t name_size = directory.u16();
    const std::uint16_t extra_size = directory.u16();
    const std::uint16_t comment_size = directory.u16();
    std::uint32_t disk = directory.u16();
    entry.internal_attributes = directory.u16();
    entry.external_attributes = directory.u32();
    std::uint64_t local_offset = directory.u32();
    entry.name = std::string(directory.take(name_size));
    std::string_view zip64;
    entry.central_extra = without_zip64(directory.take(extra_size), &zip64);
    entry.comment = std::string(directory.take(comment_size));

    ByteReader zip64_fields(zip64, 0);
    const auto widen = [&](auto& field, auto narrow_max) {
        if (field == narrow_max) {
            if (zip64_fields.remaining() < sizeof(narrow_max) * 2) {
                fail("entry " + quoted_name(entry.name) + " is corrupt (Zip64 field missing)");
            }
            field = sizeof(narrow_max) == 4 ? zip64_fields.u64() : zip64_fields.u32();
        }
    };
    widen(entry.uncompressed_size, std::uint32_t{0xFFFFFFFF});
    widen(entry.compressed_size, std::uint32_t{0xFFFFFFFF});
    widen(local_offset, std::uint32_t{0xFFFFFFFF});
    widen(disk, std::uint16_t{0xFFFF});
    if (disk != 0) {
        fail("multi-volume zip archives are not supported");
    }
    check_entry(entry);

    if (local_offset > bytes.size() || bytes.size() - local_offset < kLocalHeaderSize) {
        fail("entry " + quoted_name(entry.name) + " is corrupt (local header outside the file)");
    }
    ByteReader local(bytes, local_offset);
    if (local.u32() != kLocalSignature) {
        fail("entry " + quoted_name(entry.name) + " is corrupt (bad local header)");
    }
    local.skip(2);
    const std::uint16_t local_flags = local.u16();
    const std::uint16_t local_method = local.u16();
    local.skip(16);
    const std::uint16_t local_name_size = local.u16();
    const std::uint16_t local_extra_size = local.u16();
    if (local_method != entry.method || (local_flags & kFlagEncrypted) != 0 ||
        local.take(local_name_size) != entry.name) {
        fail("entry " + quoted_name(entry.name) + " is corrupt (local header disagrees)");
    }
    entry.local_extra = without_zip64(local.take(local_extra_size), nullptr);
    if (local.remaining() < entry.compressed_size) {
        fail("entry " + quoted_name(entry.name) +
             " is truncated (its data runs past the file end)");
    }
    entry.data = local.take(static_cast<std::size_t>(entry.compressed_size));
    return entry;
}

}  // namespace

ZipArchive read_zip(std::string_view bytes, const ZipLimits& limits) {
    try {
        const EndRecord end = read_end_record(bytes);
        if (end.directory_offset > end.position ||
            end.directory_size > end.position - end.directory_offset) {
            fail("the zip archive is truncated or corrupt (central directory out of place)");
        }
        if (end.entries > end.directory_size / kCentralHeaderSize) {
            fail("the zip archive is corrupt (central directory too small for its entries)");
        }
        if (end.entries > kMaxEntries) {
            fail("the zip archive holds " + std::to_string(end.entries) +
                 " entries, more than the " + std::to_string(kMaxEntries) + " supported");
        }
        ZipArchive archive;
        archive.comment = end.comment;
        archive.entries.reserve(static_cast<std::size_t>(end.entries));
        std::unordered_set<std::string_view> names;
        std::uint64_t total = 0;
        ByteReader directory(
            bytes.substr(0, static_cast<std::size_t>(end.directory_offset + end.directory_size)),
            static_cast<std::size_t>(end.directory_offset));
        for (std::uint64_t i = 0; i < end.entries; ++i) {
            ZipEntry entry = read_central_header(directory, bytes);
            if (entry.uncompressed_size > limits.max_entry_size) {
                fail("entry " + quoted_name(entry.name) + " declares " +
                     std::to_string(entry.uncompressed_size) + " inflated bytes, more than the " +
                     std::to_string(limits.max_entry_size) + " allowed for one part");
            }
            total += entry.uncompressed_size;
            if (total > limits.max_total_size) {
                fail("the parts declare more than the " + std::to_string(limits.max_total_size) +
                     " inflated bytes allowed for a whole package");
            }
            archive.entries.push_back(std::move(entry));
        }
        for (const ZipEntry& entry : archive.entries) {
            if (!names.insert(entry.name).second) {
                fail("the zip archive holds two entries named " + quoted_name(entry.name));
            }
        }
        return archive;
    } catch (const ByteReader::Overrun&) {
        fail("the zip archive is truncated or corrupt (a record runs past its end)");
    }
}

}  // namespace docweave
