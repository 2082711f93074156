/*
 * Builds zip archives for tests and reads archives back in a form that tests can compare. One
 * route goes through libzip: make_zip writes the parts, and the reading functions each open the
 * file afresh and return copies. The other assembles bytes in memory: hand_made_zip lays out
 * records from HandEntry values and writes what they claim without comparing it with their data.
 * deflate_bomb produces compressed data bit by bit through BitWriter. A libzip call that fails its
 * check ends in std::runtime_error.
 */
#include "zip_fixture.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace docweave::fixture {
namespace {

// Takes 64 bits so that sizes and offsets pass without casts; bits above the field's width are
// dropped. 0x12345 becomes the bytes 45 23.
void append_u16(std::string& out, std::uint64_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void append_u32(std::string& out, std::uint64_t value) {
    append_u16(out, value & 0xFFFF);
    append_u16(out, (value >> 16) & 0xFFFF);
}
void append_u64(std::string& out, std::uint64_t value) {
    append_u32(out, value & 0xFFFFFFFF);
    append_u32(out, value >> 32);
}

// Discarding closes the archive without writing, so an exception part way through make_zip leaves
// the pending changes unwritten.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

ZipHandle open_for_reading(const std::filesystem::path& file) {
    int error = 0;
    // ZIP_CHECKCONS adds stricter consistency checks, so merely opening a file already tests its
    // structure.
    ZipHandle archive(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        throw std::runtime_error("libzip cannot open " + file.string() + ": error " +
                                 std::to_string(error));
    }
    return archive;
}

// Call this straight after the libzip call it judges: the message comes from the archive's error
// state, which a later call may replace.
void check(bool ok, zip_t* archive, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + zip_strerror(archive));
    }
}

// Writes bits least significant first, as deflate packs them.
class BitWriter {
  public:
    // bits(29, 5) sends 1, 0, 1, 1, 1.
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bit((value >> i) & 1);
        }
    }
    // A Huffman code: its most significant bit goes first.
    void code(std::uint32_t value, int length) {
        // code(2, 2) sends 1 and then 0, the reverse of what bits would send.
        for (int i = length - 1; i >= 0; --i) {
            bit((value >> i) & 1);
        }
    }
    // Whole bytes may be appended only when no byte is partly filled, so the open byte is closed
    // first. With one bit used and a count of 20, seven bits close the byte, one zero byte covers
    // eight and the last five go singly.
    void zero_bits(std::uint64_t count) {
        while (count > 0 && used_ != 0) {
            bit(0);
            --count;
        }
        bytes_.append(static_cast<std::size_t>(count / 8), '\0');
        for (std::uint64_t i = 0; i < count % 8; ++i) {
            bit(0);
        }
    }
    // Unused high bits of the last byte stay zero. The partial byte is not cleared, so call this
    // once, at the end.
    std::string finish() {
        if (used_ != 0) {
            bytes_.push_back(static_cast<char>(current_));
        }
        return bytes_;
    }

  private:
    // Expects 0 or 1; a larger value would spill into positions that belong to later bits.
    void bit(std::uint32_t value) {
        current_ |= value << used_;
        if (++used_ == 8) {
            bytes_.push_back(static_cast<char>(current_));
            current_ = 0;
            used_ = 0;
        }
    }
    std::string bytes_;
    std::uint32_t current_ = 0;
    int used_ = 0;
};

}  // namespace

std::vector<FixturePart> sample_docx_parts() {
    std::string picture("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 3000; ++i) {
        // Repeatable without a stored file. The i / 13 term keeps the pattern from recurring every
        // 256 bytes; i = 13 gives 102948, whose low byte is 36.
        picture.push_back(static_cast<char>((i * 7919 + i / 13) & 0xFF));
    }
    std::string paragraphs;
    for (int i = 0; i < 200; ++i) {
        paragraphs += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + "</w:t></w:r></w:p>";
    }
    // Order matters: make_zip gives the extra field to the second part, here the document. The
    // levels vary so that one archive mixes stored and differently deflated data.
    return {
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
         R"(relationships/officeDocument" Target="word/document.xml"/></Relationships>)",
         9},
        {"word/document.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
         "<w:body>" +
             paragraphs + "</w:body></w:document>",
         6},
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="png" ContentType="image/png"/></Types>)",
         1},
        {"word/media/image1.png", picture, 0},
        {"customXml/empty.xml", "", 6},
        {"docProps/app.xml", std::string(5000, 'a'), 3},
    };
}

void make_zip(const std::filesystem::path& file, const std::vector<FixturePart>& parts) {
    int error = 0;
    ZipHandle archive(zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        throw std::runtime_error("libzip cannot create " + file.string());
    }
    zip_t* za = archive.get();
    const zip_uint8_t extra[] = {'d', 'o', 'c', 'w'};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const FixturePart& part = parts[i];
        // The final 0 leaves the buffer with the caller. libzip reads it as late as zip_close, so
        // `parts` must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(za, part.bytes.data(), part.bytes.size(), 0);
        check(source != nullptr, za, "zip_source_buffer");
        const zip_int64_t index = zip_file_add(za, part.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A successful zip_file_add takes over the source; after a failure it is still ours to
            // free.
            zip_source_free(source);
            check(false, za, "zip_file_add");
        }
        const auto at = static_cast<zip_uint64_t>(index);
        check(zip_set_file_compression(za, at, part.level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                       static_cast<zip_uint32_t>(part.level)) == 0,
              za, "zip_set_file_compression");
        check(zip_file_set_mtime(za, at, 1700000000, 0) == 0, za, "zip_file_set_mtime");
        if (i == 1) {
            // Written to both the local and the central header, which hold separate copies of
            // extra fields.
            check(zip_file_extra_field_set(za, at, 0xCAFE, ZIP_EXTRA_FIELD_NEW, extra, sizeof extra,
                                           ZIP_FL_LOCAL | ZIP_FL_CENTRAL) == 0,
                  za, "zip_file_extra_field_set");
        }
    }
    const std::string comment = "made by the fixture";
    check(zip_set_archive_comment(za, comment.c_str(), static_cast<zip_uint16_t>(comment.size())) ==
              0,
          za, "zip_set_archive_comment");
    check(zip_close(za) == 0, za, "zip_close");
    // A successful zip_close has already freed the archive, so the handle must let go or it would
    // be freed twice. If zip_close fails, check throws first and the handle still discards it.
    archive.release();
}

std::vector<RawEntry> raw_entries(const std::filesystem::path& file) {
    ZipHandle archive = open_for_reading(file);
    zip_t* za = archive.get();
    std::vector<RawEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        const auto at = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        check(zip_stat_index(za, at, 0, &stat) == 0, za, "zip_stat_index");
        RawEntry entry{stat.name, stat.comp_method, stat.crc, stat.size, stat.mtime, {}, {}};
        entry.compressed.resize(stat.comp_size);
        // ZIP_FL_COMPRESSED skips inflation, so the byte count to expect is comp_size, not size.
        zip_file_t* data = zip_fopen_index(za, at, ZIP_FL_COMPRESSED);
        check(data != nullptr, za, "zip_fopen_index");
        const zip_int64_t got = zip_fread(data, entry.compressed.data(), stat.comp_size);
        // Closed before the check, so that a short read does not leak the file handle.
        zip_fclose(data);
        check(got == static_cast<zip_int64_t>(stat.comp_size), za, "zip_fread");
        const zip_int16_t extras = zip_file_extra_fields_count(za, at, ZIP_FL_CENTRAL);
        for (zip_int16_t j = 0; j < extras; ++j) {
            zip_uint16_t id = 0;
            zip_uint16_t size = 0;
            const zip_uint8_t* field = zip_file_extra_field_get(
                za, at, static_cast<zip_uint16_t>(j), &id, &size, ZIP_FL_CENTRAL);
            // Rebuilds the on-disk layout of id, length, then data: the fixture's field becomes FE
            // CA 04 00 followed by "docw".
            append_u16(entry.extra, id);
            append_u16(entry.extra, size);
            entry.extra.append(reinterpret_cast<const char*>(field), size);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string archive_comment(const std::filesystem::path& file) {
    ZipHandle archive = open_for_reading(file);
    int size = 0;
    const char* comment = zip_get_archive_comment(archive.get(), &size, ZIP_FL_ENC_RAW);
    // The pointer belongs to the archive, so the text is copied before the handle closes it. A
    // null pointer becomes an empty string.
    return comment == nullptr ? std::string() : std::string(comment, static_cast<size_t>(size));
}

std::string libzip_inflated(const std::filesystem::path& file, const std::string& name) {
    ZipHandle archive = open_for_reading(file);
    zip_t* za = archive.get();
    zip_stat_t stat;
    check(zip_stat(za, name.c_str(), 0, &stat) == 0, za, "zip_stat");
    // The buffer takes its length from the size the archive records; a read that yields fewer
    // bytes throws.
    std::string bytes(stat.size, '\0');
    zip_file_t* data = zip_fopen(za, name.c_str(), 0);
    check(data != nullptr, za, "zip_fopen");
    const zip_int64_t got = zip_fread(data, bytes.data(), bytes.size());
    zip_fclose(data);
    check(got == static_cast<zip_int64_t>(bytes.size()), za, "zip_fread");
    return bytes;
}

std::string deflated(std::string_view bytes) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    // Sized for the worst case, so the compressor cannot run out of room, then cut to the length
    // actually produced.
    std::string out(libdeflate_deflate_compress_bound(compressor, bytes.size()), '\0');
    out.resize(libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(), out.data(),
                                           out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

std::uint32_t crc32(std::string_view bytes) {
    return libdeflate_crc32(0, bytes.data(), bytes.size());
}

std::string deflate_bomb(std::uint64_t inflated_size) {
    BitWriter out;
    out.bits(1, 1);   // final block
    out.bits(2, 2);   // dynamic Huffman codes
    out.bits(29, 5);  // 286 literal/length codes
    out.bits(0, 5);   // 1 distance code
    out.bits(14, 4);  // 18 code-length codes
    // Code-length code lengths in their transmission order 16 17 18 0 8 7 9 6 10 5 11 4 12 3
    // 13 2 14 1: symbol 18 gets one bit (code 0), symbols 1 and 2 two bits (codes 10, 11).
    const int order_lengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
    for (const int length : order_lengths) {
        out.bits(static_cast<std::uint32_t>(length), 3);
    }
    const auto length_two = [&] { out.code(3, 2); };
    const auto length_one = [&] { out.code(2, 2); };
    const auto zeros = [&](std::uint32_t count) {  // symbol 18: 11 to 138 zero lengths
        out.code(0, 1);
        out.bits(count - 11, 7);
    };
    // Literal 0 and end-of-block get two bits (codes 10, 11), length 258 (symbol 285) one bit
    // (code 0); the one distance code (distance 1) gets one bit (code 0).
    length_two();    // literal 0
    // The lengths must total 287, for 286 literal/length codes and one distance code: 1 + 138 +
    // 117 + 1 + 28 + 1 + 1.
    zeros(138);      // literals 1..138
    zeros(117);      // literals 139..255
    length_two();    // end of block (256)
    zeros(28);       // lengths 257..284
    length_one();    // length 258 (285)
    length_one();    // distance code 0
    // A match copies earlier output, so one real zero byte has to come first.
    out.code(2, 2);  // literal 0
    // Rounds up the bytes left after that literal. For 1000 this is 1256 / 258 = 4 matches, giving
    // 1 + 4 * 258 = 1033 bytes; for 0 or 1 there are no matches and one byte comes out.
    const std::uint64_t matches = (inflated_size + 256) / 258;
    // Both codes are a single 0 bit and neither carries extra bits, so a run of matches is simply
    // a run of zero bits.
    out.zero_bits(matches * 2);  // each match: length 258, distance 1
    out.code(3, 2);              // end of block
    return out.finish();
}

HandEntry stored_entry(std::string name, std::string_view bytes) {
    return {std::move(name), std::string(bytes), 0, 0, crc32(bytes), bytes.size(), {}};
}

HandEntry deflated_entry(std::string name, std::string_view bytes) {
    // The CRC and declared size describe the bytes before compression, as zip headers require.
    return {std::move(name), deflated(bytes), 8, 0, crc32(bytes), bytes.size(), {}};
}

// Lays out each local header with its data, then the central directory, then the end records. The
// order is fixed by the offsets, which are noted as `out` grows and written later.
std::string hand_made_zip(const std::vector<HandEntry>& entries, bool zip64) {
    std::string out;
    std::vector<std::uint64_t> offsets;
    for (const HandEntry& entry : entries) {
        offsets.push_back(out.size());
        // Only the local header uses this name; the directory below always writes entry.name, so
        // the two can disagree.
        const std::string& local_name = entry.local_name.empty() ? entry.name : entry.local_name;
        append_u32(out, 0x04034b50);
        append_u16(out, zip64 ? 45 : 20);
        append_u16(out, entry.flags | (zip64 ? 0x0008 : 0));
        append_u16(out, entry.method);
        append_u16(out, 0);
        // The DOS date 1980-01-01: day 1 plus month 1 shifted left by five gives 33, with years
        // counted from 1980.
        append_u16(out, 0x21);
        append_u32(out, zip64 ? 0 : entry.crc);
        append_u32(out, zip64 ? 0 : entry.data.size());
        append_u32(out, zip64 ? 0 : entry.declared_size);
        append_u16(out, local_name.size());
        // 20 is the id and length (2 + 2) plus two 8-byte sizes.
        append_u16(out, zip64 ? 20 : 0);
        out += local_name;
        if (zip64) {
            append_u16(out, 1);
            append_u16(out, 16);
            append_u64(out, 0);
            append_u64(out, 0);
        }
        out += entry.data;
        if (zip64) {
            append_u32(out, 0x08074b50);
            append_u32(out, entry.crc);
            // Compressed size first, and eight bytes wide because the entry uses Zip64.
            append_u64(out, entry.data.size());
            append_u64(out, entry.declared_size);
        }
    }
    const std::uint64_t directory_offset = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HandEntry& entry = entries[i];
        append_u32(out, 0x02014b50);
        append_u16(out, zip64 ? 45 : 20);
        append_u16(out, zip64 ? 45 : 20);
        append_u16(out, entry.flags | (zip64 ? 0x0008 : 0));
        append_u16(out, entry.method);
        append_u16(out, 0);
        append_u16(out, 0x21);
        append_u32(out, entry.crc);
        // All ones tells a reader to take the real value from the Zip64 extra field.
        append_u32(out, zip64 ? 0xFFFFFFFF : entry.data.size());
        append_u32(out, zip64 ? 0xFFFFFFFF : entry.declared_size);
        append_u16(out, entry.name.size());
        // 28 is the 4-byte field header plus three 8-byte values.
        append_u16(out, zip64 ? 28 : 0);
        append_u16(out, 0);  // comment
        append_u16(out, 0);  // disk
        append_u16(out, 0);  // internal attributes
        append_u32(out, 0);  // external attributes
        append_u32(out, zip64 ? 0xFFFFFFFF : offsets[i]);
        out += entry.name;
        if (zip64) {
            append_u16(out, 1);
            append_u16(out, 24);
            // In this field the inflated size comes first, the opposite of the header's own order.
            append_u64(out, entry.declared_size);
            append_u64(out, entry.data.size());
            append_u64(out, offsets[i]);
        }
    }
    const std::uint64_t directory_size = out.size() - directory_offset;
    if (zip64) {
        const std::uint64_t zip64_end = out.size();
        append_u32(out, 0x06064b50);
        // The record's length without its signature and this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
        append_u64(out, 44);
        append_u16(out, 45);
        append_u16(out, 45);
        append_u32(out, 0);
        append_u32(out, 0);
        append_u64(out, entries.size());
        append_u64(out, entries.size());
        append_u64(out, directory_size);
        append_u64(out, directory_offset);
        append_u32(out, 0x07064b50);
        append_u32(out, 0);
        // The locator leads a reader, who starts from the end of the file, back to the Zip64 end
        // record.
        append_u64(out, zip64_end);
        append_u32(out, 1);
    }
    append_u32(out, 0x06054b50);
    append_u16(out, 0);
    append_u16(out, 0);
    append_u16(out, zip64 ? 0xFFFF : entries.size());
    append_u16(out, zip64 ? 0xFFFF : entries.size());
    append_u32(out, zip64 ? 0xFFFFFFFF : directory_size);
    append_u32(out, zip64 ? 0xFFFFFFFF : directory_offset);
    append_u16(out, 0);
    return out;
}

}  // namespace docweave::fixture
