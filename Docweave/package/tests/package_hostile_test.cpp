// Files that are not sound packages: each gives a DocweaveError naming the file and the fault,
// never a crash, a hang or unbounded memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "Docweave/package/error.h"
#include "Docweave/package/package.h"
#include "zip_fixture.h"

namespace docweave {
namespace {

using fixture::HandEntry;
using testing::HasSubstr;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The zip is built on disk and read back, so the cases can cut it as a string; the bytes returned
// do not depend on the scratch folder.
std::string libzip_docx() {
    fixture::ScratchFolder dir;
    fixture::make_zip(dir / "a.docx", fixture::sample_docx_parts());
    return fixture::read_file(dir / "a.docx");
}

HandEntry document_entry() {
    return fixture::deflated_entry("word/document.xml", "<w:document/>");
}

// The sound document entry always comes first and the case's entry second. The case that patches
// the central directory relies on this order, and the read tests use the first entry to show that
// a sound neighbour still reads.
std::string with_document(HandEntry entry) {
    return fixture::hand_made_zip({document_entry(), std::move(entry)});
}

// The CRC is left at 0 because the cases using this entry fail on their sizes before a CRC is
// compared. The inflated and declared sizes are separate so that a case can be honest about its
// size or lie about it.
HandEntry bomb_entry(std::string name, std::uint64_t inflated, std::uint64_t declared) {
    return {std::move(name), fixture::deflate_bomb(inflated), 8, 0, 0, declared, {}};
}

// The bytes come from a function, so a case's file is built when its test runs and not while the
// table is initialised.
struct OpenCase {
    const char* name;
    std::function<std::string()> file_bytes;
    const char* message;  // part of the expected error
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name;
// without it, a failure would show the raw bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

const OpenCase kOpenCases[] = {
    {"plain_text", [] { return std::string("This is a letter, not a document.\n"); },
     "not a zip archive"},
    {"empty_file", [] { return std::string(); }, "not a zip archive"},
    {"truncated_in_the_middle",
     [] {
         const std::string z = libzip_docx();
         return z.substr(0, z.size() / 2);
     },
     "truncated"},
    {"truncated_by_one_byte",
     [] {
         // The fixture zip ends with an archive comment, so this cut leaves the end record's fixed
         // fields intact. Only checking the comment's stated length against the end of the file
         // reveals it.
         const std::string z = libzip_docx();
         return z.substr(0, z.size() - 1);
     },
     "truncated"},
    {"central_directory_cut",
     [] {
         // The end record survives but the directory it points to was cut out.
         const std::string z = libzip_docx();
         // The end record still gives the directory's old offset and size, which no longer match a
         // file holding just 100 bytes before that record.
         return z.substr(0, 100) + z.substr(z.rfind("PK\x05\x06"));
     },
     "central directory out of place"},
    {"parent_segment",
     [] { return with_document(fixture::stored_entry("../../etc/cron.d/evil", "x")); },
     "unsafe entry name \"../../etc/cron.d/evil\""},
    {"inner_parent_segment",
     [] { return with_document(fixture::stored_entry("word/../../evil.xml", "x")); },
     "\"..\" segment"},
    {"backslash_parent_segment",
     [] { return with_document(fixture::stored_entry("word\\..\\..\\evil.xml", "x")); },
     "\"..\" segment"},
    {"absolute_name", [] { return with_document(fixture::stored_entry("/etc/passwd", "x")); },
     "absolute path"},
    {"drive_name", [] { return with_document(fixture::stored_entry("C:/evil.xml", "x")); },
     "absolute path"},
    {"encrypted_entry",
     [] {
         HandEntry entry = fixture::stored_entry("word/styles.xml", "scrambled");
         entry.flags = 0x0001;
         return with_document(entry);
     },
     "\"word/styles.xml\" is encrypted"},
    {"aes_entry",
     [] {
         HandEntry entry = fixture::stored_entry("word/styles.xml", "scrambled");
         // The flags stay as the fixture set them, so method 99 alone must lead to the encryption
         // message and not to the one for an unsupported compression method.
         entry.method = 99;
         return with_document(entry);
     },
     "is encrypted"},
    {"bzip2_entry",
     [] {
         HandEntry entry = fixture::stored_entry("word/styles.xml", "BZh9");
         entry.method = 12;
         return with_document(entry);
     },
     "compression method 12"},
    {"duplicate_names",
     [] { return with_document(fixture::deflated_entry("word/document.xml", "<other/>")); },
     "two entries named \"word/document.xml\""},
    {"local_header_names_another_entry",
     [] {
         HandEntry entry = fixture::stored_entry("word/styles.xml", "<styles/>");
         // Both names are 15 characters long, so comparing name lengths would not notice the
         // difference; the names themselves must be compared.
         entry.local_name = "word/evil.xml..";
         return with_document(entry);
     },
     "local header disagrees"},
    {"data_runs_past_the_end",
     [] {
         HandEntry entry = fixture::stored_entry("word/styles.xml", "<styles/>");
         std::string zip = with_document(entry);
         // Claim a much larger compressed size in the central directory.
         const std::size_t central = zip.find("PK\x01\x02", 0, 4);
         // The first central record belongs to word/document.xml, so the search continues past it
         // to reach the one for word/styles.xml.
         const std::size_t second = zip.find("PK\x01\x02", central + 4, 4);
         // Setting the third byte of the little-endian size to 0x7f turns 9 into 0x7f0009, about 8
         // MB. The inflated size gets the same change, because a stored entry with unequal sizes
         // would be refused for that reason instead.
         zip[second + 22] = '\x7f';  // compressed size, third byte
         zip[second + 26] = '\x7f';  // inflated size, third byte
         return zip;
     },
     "truncated"},
    {"stored_sizes_disagree",
     [] {
         HandEntry entry = fixture::stored_entry("word/styles.xml", "<styles/>");
         // A stored entry's data is its content, so 9 bytes of data cannot match a declared size
         // of 100.
         entry.declared_size = 100;
         return with_document(entry);
     },
     "two sizes differ"},
    {"honest_bomb_over_the_part_bound",
     [] { return with_document(bomb_entry("word/styles.xml", 3 * kGiB, 3 * kGiB)); },
     "more than the 1073741824 allowed for one part"},
    {"parts_together_over_the_total_bound",
     [] {
         // Each part declares 629145600 bytes, below the bound of 1073741824 for one part, but
         // together they declare 1258291200. Only a running total over the entries can refuse this
         // file.
         return fixture::hand_made_zip({document_entry(),
                                        bomb_entry("word/a.xml", 600 << 20, 600 << 20),
                                        bomb_entry("word/b.xml", 600 << 20, 600 << 20)});
     },
     "allowed for a whole package"},
    {"declared_size_the_data_cannot_hold",
     [] {
         HandEntry entry = fixture::deflated_entry("word/styles.xml", "<styles/>");
         // 900 MiB is under the 1 GiB part bound, so that check lets it through. The refusal must
         // come from comparing the declared size with what so few deflated bytes could expand to,
         // before a buffer of that size is allocated.
         entry.declared_size = 900 << 20;
         return with_document(entry);
     },
     "compressed bytes can hold"},
};

class PackageOpenRefuses : public testing::TestWithParam<OpenCase> {};

TEST_P(PackageOpenRefuses, WithAClearError) {
    fixture::ScratchFolder dir;
    const std::filesystem::path file = dir / "input.docx";
    fixture::write_file(file, GetParam().file_bytes());
    try {
        Package::open(file);
        FAIL() << "opened without error";
    } catch (const DocweaveError& error) {
        // The path is checked separately from the fault, so each table row needs to state only its
        // own part of the message.
        EXPECT_THAT(error.what(), HasSubstr("cannot open \"" + file.string() + "\""));
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Hostile, PackageOpenRefuses, testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackageOpen, MissingFileAndFolderAreErrorsNamingThePath) {
    fixture::ScratchFolder dir;
    EXPECT_THAT([&] { Package::open(dir / "absent.docx"); },
                testing::ThrowsMessage<DocweaveError>(HasSubstr("absent.docx")));
    EXPECT_THAT([&] { Package::open(dir.path()); },
                testing::ThrowsMessage<DocweaveError>(HasSubstr("not a regular file")));
}

// Which part is the main document is the WordprocessingML layer's question: a package whose
// main part is not word/document.xml (Word for the web writes word/document2.xml) opens.
TEST(PackageOpen, KnowsNoFixedMainPart) {
    fixture::ScratchFolder dir;
    fixture::write_file(
        dir / "web.docx",
        fixture::hand_made_zip({fixture::deflated_entry("[Content_Types].xml", "<Types/>"),
                                fixture::deflated_entry("word/document2.xml", "<w:document/>")}));
    const auto package = Package::open(dir / "web.docx");
    EXPECT_EQ(package.read_part("word/document2.xml"), "<w:document/>");
    EXPECT_FALSE(package.has_part("word/document.xml"));
}

TEST(PackageOpen, EveryTruncationIsRefused) {
    fixture::ScratchFolder dir;
    const std::string whole = libzip_docx();
    // Cuts spread over the file, and every cut in its last 100 bytes (the end records).
    std::vector<std::size_t> sizes;
    // The step is a fiftieth of the file, so a file of 10049 bytes is cut at 0, 200, 400 and so on
    // up to 10000. The fixture must be at least 50 bytes long, or the step would be 0 and the loop
    // would not end.
    for (std::size_t size = 0; size < whole.size(); size += whole.size() / 50) {
        sizes.push_back(size);
    }
    // The subtraction is unsigned, so the fixture must also be at least 100 bytes long. The uncut
    // size is left out because that file is sound.
    for (std::size_t size = whole.size() - 100; size < whole.size(); ++size) {
        sizes.push_back(size);
    }
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        fixture::write_file(dir / "cut.docx", std::string_view(whole).substr(0, size));
        EXPECT_THROW(Package::open(dir / "cut.docx"), DocweaveError);
    }
}

// Any damaged byte either opens (the damage was harmless, or is found when the part is read) or
// gives a DocweaveError: never another exception, a crash or undefined behaviour
// (this suite runs under AddressSanitizer and UndefinedBehaviorSanitizer).
TEST(PackageOpen, DamagedBytesNeverCrash) {
    fixture::ScratchFolder dir;
    const std::string whole =
        fixture::hand_made_zip({fixture::deflated_entry("[Content_Types].xml", "<Types/>"),
                                fixture::deflated_entry("word/document.xml", "<w:document/>"),
                                fixture::stored_entry("word/media/image1.png", "PNG")});
    int refused = 0;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        // Two values are tried at each position because one of them may equal the byte already
        // there, which would leave the file unchanged.
        for (const unsigned char value : {0x00, 0xFF}) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(value);
            fixture::write_file(dir / "damaged.docx", damaged);
            try {
                const Package package = Package::open(dir / "damaged.docx");
                // Reading has its own handler inside the loop, so one damaged part does not keep
                // the remaining parts from being inflated and checked.
                for (const std::string& name : package.part_names()) {
                    try {
                        package.read_part(name);
                    } catch (const DocweaveError&) {
                    }
                }
            } catch (const DocweaveError&) {
                ++refused;
            }
        }
    }
    // Only refusals by open() are counted, since read errors are caught further in. A count of 0
    // would mean that the damage never reached the checks made on opening.
    EXPECT_GT(refused, 0);
}

// Damage found only when a part is inflated: open succeeds (parts are inflated on demand), the
// damaged part fails to read, and the sound parts still read.
struct ReadCase {
    const char* name;
    std::function<HandEntry()> entry;
    const char* message;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

const ReadCase kReadCases[] = {
    {"bomb_lying_about_its_size",
     // Inflates to 3 GiB but declares 64 KiB: inflating stops when 64 KiB are out.
     [] { return bomb_entry("word/styles.xml", 3 * kGiB, 64 << 10); },
     "inflates beyond its declared size of 65536 bytes"},
    {"declares_more_than_it_inflates_to",
     [] {
         HandEntry entry = fixture::deflated_entry("word/styles.xml", "<styles/>");
         // 20 is small enough for the compressed data to hold, so open() accepts it. Inflating
         // then gives the 9 bytes of "<styles/>", and the difference shows only there.
         entry.declared_size = 20;
         return entry;
     },
     "inflates to 9 bytes, not its declared 20"},
    {"flipped_bit",
     [] {
         HandEntry entry = fixture::stored_entry("word/styles.xml", "<styles/>");
         // Flipping this bit turns the "y" into "i", giving "<stiles/>". The length stays 9 and
         // stored data has no structure to violate, so only the CRC can tell.
         entry.data[3] ^= 0x10;
         return entry;
     },
     "CRC mismatch"},
    {"not_deflate_data",
     [] {
         HandEntry entry = fixture::deflated_entry("word/styles.xml", "<styles/>");
         // The first three bits are all ones, which announce a final block of deflate's reserved
         // type, so decoding fails at once.
         entry.data = std::string(8, '\xff');
         return entry;
     },
     "deflate data is invalid"},
};

class PackageReadRefuses : public testing::TestWithParam<ReadCase> {};

TEST_P(PackageReadRefuses, TheDamagedPartOnly) {
    fixture::ScratchFolder dir;
    const std::filesystem::path file = dir / "input.docx";
    fixture::write_file(file, with_document(GetParam().entry()));
    // Opening stands outside the expectations on purpose: an exception here fails the test,
    // because this damage must show only when the part is read.
    const Package package = Package::open(file);
    EXPECT_THAT([&] { package.read_part("word/styles.xml"); },
                testing::ThrowsMessage<DocweaveError>(testing::AllOf(
                    HasSubstr(file.string()), HasSubstr("part \"word/styles.xml\" is corrupt"),
                    HasSubstr(GetParam().message))));
    EXPECT_EQ(package.read_part("word/document.xml"), "<w:document/>");
}

INSTANTIATE_TEST_SUITE_P(Hostile, PackageReadRefuses, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    // This is a std::string and not a C string so that a name can hold a NUL inside it. The "nul"
    // case passes the length 12 explicitly, as the name would otherwise end after "word/a".
    std::string part_name;
    const char* message;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

const NameCase kNameCases[] = {
    {"empty", "", "empty"},
    {"absolute", "/word/document.xml", "absolute path"},
    {"drive", "C:\\word\\x.xml", "absolute path"},
    {"parent", "word/../../x.xml", "\"..\" segment"},
    {"folder", "word/media/", "folder"},
    {"nul", std::string("word/a\0b.xml", 12), "NUL"},
};

class PackageWritePartRefuses : public testing::TestWithParam<NameCase> {};

TEST_P(PackageWritePartRefuses, UnsafeNamesAndKeepsThePackage) {
    fixture::ScratchFolder dir;
    fixture::make_zip(dir / "a.docx", fixture::sample_docx_parts());
    Package package = Package::open(dir / "a.docx");
    // The names are recorded before the refused write and compared afterwards, which catches a
    // part that was added before its name was checked.
    const std::vector<std::string> before = package.part_names();
    EXPECT_THAT([&] { package.write_part(GetParam().part_name, "<x/>"); },
                testing::ThrowsMessage<DocweaveError>(HasSubstr(GetParam().message)));
    EXPECT_EQ(package.part_names(), before);
}

INSTANTIATE_TEST_SUITE_P(Names, PackageWritePartRefuses, testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docweave
