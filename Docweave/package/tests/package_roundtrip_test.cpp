// Opening, reading, writing and saving sound packages: what is untouched stays byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <map>
#include <random>

#include "Docweave/package/error.h"
#include "Docweave/package/package.h"
#include "zip_fixture.h"

namespace docweave {
namespace {

using fixture::RawEntry;
using testing::ElementsAre;
using testing::ElementsAreArray;

std::vector<std::string> names_of(const std::vector<RawEntry>& entries) {
    std::vector<std::string> names;
    for (const RawEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

// If two entries share a name, emplace keeps the first; callers therefore compare the list of
// names as well when the exact set of entries matters.
std::map<std::string, RawEntry> by_name(const std::vector<RawEntry>& entries) {
    std::map<std::string, RawEntry> map;
    for (const RawEntry& entry : entries) {
        map.emplace(entry.name, entry);
    }
    return map;
}

// Compares what must survive a save untouched, including the compressed bytes and not just the
// content they inflate to. The bytes are compared inside EXPECT_TRUE, so a failure does not print
// binary data.
void expect_same_raw_entry(const RawEntry& saved, const RawEntry& original) {
    SCOPED_TRACE(original.name);
    EXPECT_EQ(saved.method, original.method);
    EXPECT_EQ(saved.crc, original.crc);
    EXPECT_EQ(saved.size, original.size);
    EXPECT_EQ(saved.mtime, original.mtime);
    EXPECT_EQ(saved.extra, original.extra);
    EXPECT_TRUE(saved.compressed == original.compressed) << "compressed bytes differ";
}

class PackageRoundTrip : public testing::Test {
  protected:
    void SetUp() override { fixture::make_zip(source_, fixture::sample_docx_parts()); }

    // The folder must be declared before source_, whose initialiser uses it; members are
    // initialised in order of declaration.
    fixture::ScratchFolder dir_;
    std::filesystem::path source_ = dir_ / "template.docx";
};

// The order expected after opening the fixture, with the content types first. The write test
// copies this list and appends its new part.
const std::vector<std::string> kSavedOrder = {"[Content_Types].xml", "_rels/.rels",
                                              "word/document.xml",   "word/media/image1.png",
                                              "customXml/empty.xml", "docProps/app.xml"};

TEST_F(PackageRoundTrip, UnchangedSaveCopiesEveryEntryAndPutsContentTypesFirst) {
    const Package package = Package::open(source_);
    EXPECT_EQ(package.part_names(), kSavedOrder);
    const std::filesystem::path saved = dir_ / "saved.docx";
    package.save(saved);

    const std::vector<RawEntry> after = fixture::raw_entries(saved);
    EXPECT_EQ(names_of(after), kSavedOrder);
    const std::map<std::string, RawEntry> before = by_name(fixture::raw_entries(source_));
    for (const RawEntry& entry : after) {
        // An entry that was not in the source makes at() throw, so an invented name fails the test
        // too.
        expect_same_raw_entry(entry, before.at(entry.name));
    }
    EXPECT_EQ(fixture::archive_comment(saved), "made by the fixture");
}

// The first save may reorder entries and change their framing, so it is not compared with the
// source. The second starts from an already normalised file and must reproduce it whole, including
// header bytes that the entry comparisons do not cover.
TEST_F(PackageRoundTrip, SavingASavedPackageAgainGivesTheSameFile) {
    Package::open(source_).save(dir_ / "first.docx");
    Package::open(dir_ / "first.docx").save(dir_ / "second.docx");
    EXPECT_TRUE(fixture::read_file(dir_ / "first.docx") ==
                fixture::read_file(dir_ / "second.docx"));
}

TEST_F(PackageRoundTrip, ReadPartGivesTheInflatedBytesOfStoredDeflatedAndEmptyParts) {
    const Package package = Package::open(source_);
    for (const fixture::FixturePart& part : fixture::sample_docx_parts()) {
        SCOPED_TRACE(part.name);
        EXPECT_TRUE(package.has_part(part.name));
        EXPECT_TRUE(package.read_part(part.name) == part.bytes);
    }
    EXPECT_FALSE(package.has_part("word/Document.xml"));  // names match exactly
    // A folder that exists only as a prefix of part names is not an entry.
    EXPECT_FALSE(package.has_part("word"));
}

TEST_F(PackageRoundTrip, ReadingAMissingPartNamesItAndTheFile) {
    const Package package = Package::open(source_);
    try {
        package.read_part("word/header1.xml");
        FAIL() << "no error";
    } catch (const DocweaveError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("\"word/header1.xml\""));
        EXPECT_THAT(error.what(), testing::HasSubstr(source_.string()));
    }
}

TEST_F(PackageRoundTrip, WrittenPartsReplaceInPlaceNewOnesGoLastAndTheRestStaysRaw) {
    Package package = Package::open(source_);
    // The text is 34 characters and the padding 4000, so the part is 4034 bytes and deflates well.
    // The check further down needs it to take fewer than 1008 bytes, a quarter of its size.
    const std::string document = "<w:document>rewritten</w:document>" + std::string(4000, ' ');
    // The seed is fixed and the standard defines this generator's output, so every run produces
    // the same picture.
    std::mt19937 random(7);  // noise: the stand-in for a compressed picture
    std::string picture(20000, '\0');
    for (char& byte : picture) {
        byte = static_cast<char>(random());
    }
    package.write_part("word/document.xml", document);
    package.write_part("word/media/圖片2.png", picture);
    package.write_part("customXml/empty.xml", "");
    // Read before saving, so this checks that a written part is served from the bytes given to
    // write_part.
    EXPECT_TRUE(package.read_part("word/document.xml") == document);

    std::vector<std::string> expected_order = kSavedOrder;
    expected_order.push_back("word/media/圖片2.png");
    EXPECT_EQ(package.part_names(), expected_order);

    const std::filesystem::path saved = dir_ / "saved.docx";
    package.save(saved);
    const std::vector<RawEntry> after = fixture::raw_entries(saved);
    EXPECT_EQ(names_of(after), expected_order);
    // The contents are read through libzip and not through Package, so a mistake shared by our own
    // reader and writer cannot hide here.
    EXPECT_EQ(fixture::libzip_inflated(saved, "word/document.xml"), document);
    EXPECT_EQ(fixture::libzip_inflated(saved, "word/media/圖片2.png"), picture);
    EXPECT_EQ(fixture::libzip_inflated(saved, "customXml/empty.xml"), "");

    const std::map<std::string, RawEntry> saved_entries = by_name(after);
    EXPECT_EQ(saved_entries.at("word/document.xml").method, ZIP_CM_DEFLATE);
    EXPECT_LT(saved_entries.at("word/document.xml").compressed.size(), document.size() / 4);
    // Deflating random bytes gives a result no smaller than the input, which makes compress_into
    // choose the stored method.
    EXPECT_EQ(saved_entries.at("word/media/圖片2.png").method, ZIP_CM_STORE)
        << "bytes that deflate cannot shrink are stored";
    // A replaced part keeps the time stamp of the one it replaces.
    const std::map<std::string, RawEntry> before = by_name(fixture::raw_entries(source_));
    EXPECT_EQ(saved_entries.at("word/document.xml").mtime, before.at("word/document.xml").mtime);
    // These four parts were not written, so their raw entries must equal the source's even though
    // other entries around them changed size.
    for (const char* untouched :
         {"[Content_Types].xml", "_rels/.rels", "word/media/image1.png", "docProps/app.xml"}) {
        expect_same_raw_entry(saved_entries.at(untouched), before.at(untouched));
    }

    const Package reopened = Package::open(saved);
    EXPECT_TRUE(reopened.read_part("word/document.xml") == document);
    EXPECT_TRUE(reopened.read_part("word/media/圖片2.png") == picture);
}

TEST_F(PackageRoundTrip, WritingBackAPartsOwnBytesKeepsItsCompressedBytes) {
    Package package = Package::open(source_);
    // part_names() returns its own list, so writing parts inside the loop does not disturb the
    // iteration.
    for (const std::string& name : package.part_names()) {
        package.write_part(name, package.read_part(name));
    }
    // One part really changes, which shows that the comparison with the old content does not
    // swallow a true edit.
    const std::string edited = "<w:document>one word changed</w:document>";
    package.write_part("docProps/app.xml", edited);
    package.save(dir_ / "saved.docx");

    const std::map<std::string, RawEntry> before = by_name(fixture::raw_entries(source_));
    for (const RawEntry& entry : fixture::raw_entries(dir_ / "saved.docx")) {
        if (entry.name == "docProps/app.xml") {
            EXPECT_EQ(fixture::libzip_inflated(dir_ / "saved.docx", entry.name), edited);
        } else {
            // Deflating the same content again may give different compressed bytes, so equal raw
            // entries show that the original data was copied and not rebuilt.
            expect_same_raw_entry(entry, before.at(entry.name));
        }
    }
}

TEST_F(PackageRoundTrip, SavingOverTheOpenedFileWorks) {
    Package package = Package::open(source_);
    package.write_part("word/document.xml", "<w:document/>");
    package.save(source_);
    package.save(source_);  // the package still holds the bytes of the file it replaced
    const Package reopened = Package::open(source_);
    EXPECT_EQ(reopened.read_part("word/document.xml"), "<w:document/>");
    // A part that was not written is still read correctly from the replaced file, after two saves
    // over it.
    EXPECT_EQ(reopened.read_part("docProps/app.xml"), std::string(5000, 'a'));
    // The listing must hold the target alone: a temporary file left behind by either save would
    // appear here.
    EXPECT_THAT(fixture::folder_listing(dir_.path()), ElementsAre("template.docx"));
}

TEST_F(PackageRoundTrip, CopiesAreIndependent) {
    const Package original = Package::open(source_);
    Package copy = original;
    // The copy shares the opened file's bytes with the original, so the write must be recorded in
    // the copy's own parts only.
    copy.write_part("word/document.xml", "<copy/>");
    EXPECT_NE(original.read_part("word/document.xml"), "<copy/>");
    EXPECT_EQ(copy.read_part("word/document.xml"), "<copy/>");
}

// LibreOffice Writer writes [Content_Types].xml last and a data descriptor after every entry; the
// saved copy has [Content_Types].xml first, the other entries in their order, and each entry's
// compressed bytes unchanged with its sizes in the local header.
TEST(PackageProducers, LibreOfficePackageSavesWithTheSameEntries) {
    fixture::ScratchFolder dir;
    // Made by `soffice --headless --convert-to docx a.txt`, a.txt holding "Hello 收據" and
    // "Second line".
    const std::filesystem::path made =
        std::filesystem::path(KESTRUNE_TEST_DATA) / "libreoffice-writer.docx";
    const Package package = Package::open(made);
    EXPECT_THAT(package.read_part("word/document.xml"), testing::HasSubstr("<w:t>收據</w:t>"));
    package.save(dir / "saved.docx");

    std::vector<RawEntry> original = fixture::raw_entries(made);
    // The rotation below is meaningful only if the content types come last in the test file, so
    // the test stops here if that file is ever replaced by one with another order.
    ASSERT_EQ(original.back().name, "[Content_Types].xml");
    // Moves the last entry to the front and shifts the others back by one: a, b, c, types becomes
    // types, a, b, c. This is the order a save must give.
    std::rotate(original.begin(), original.end() - 1, original.end());
    const std::vector<RawEntry> saved = fixture::raw_entries(dir / "saved.docx");
    // Fatal on a mismatch, because the loop below indexes both lists with the same position.
    ASSERT_EQ(names_of(saved), names_of(original));
    for (std::size_t i = 0; i < saved.size(); ++i) {
        expect_same_raw_entry(saved[i], original[i]);
    }
    // The saved copy drops the data descriptor after every entry, so it must be smaller although
    // the compressed bytes are the same.
    EXPECT_LT(std::filesystem::file_size(dir / "saved.docx"), std::filesystem::file_size(made));
}

// Streaming producers write Zip64 records and data descriptors; the saved package is a plain zip
// with the same compressed bytes.
TEST(PackageZip64, StreamedZip64PackageOpensAndSavesAsAPlainZip) {
    fixture::ScratchFolder dir;
    const std::string document = "<w:document>" + std::string(3000, 'x') + "</w:document>";
    const std::vector<fixture::HandEntry> entries = {
        fixture::deflated_entry("[Content_Types].xml", "<Types/>"),
        fixture::deflated_entry("word/document.xml", document),
        fixture::stored_entry("word/media/image1.png", "PNG bytes"),
    };
    // The second argument asks the fixture for the streamed form, with Zip64 records and data
    // descriptors; the other tests leave it out and get a plain zip.
    fixture::write_file(dir / "streamed.docx", fixture::hand_made_zip(entries, true));

    const Package package = Package::open(dir / "streamed.docx");
    EXPECT_EQ(package.read_part("word/document.xml"), document);
    EXPECT_EQ(package.read_part("word/media/image1.png"), "PNG bytes");
    package.save(dir / "plain.docx");

    const std::vector<RawEntry> saved = fixture::raw_entries(dir / "plain.docx");
    ASSERT_EQ(saved.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(saved[i].name, entries[i].name);
        EXPECT_EQ(saved[i].crc, entries[i].crc);
        // Compared with the data handed to the fixture, so a save that inflated and compressed
        // again would show up.
        EXPECT_EQ(saved[i].compressed, entries[i].data);
    }
}

TEST(PackageDeflateBomb, FixtureStreamInflatesToTheAnnouncedZeros) {
    // Guards the hostile tests below: the bomb they use is a valid deflate stream.
    fixture::ScratchFolder dir;
    const std::string zeros(1000000, '\0');
    const std::string bomb = fixture::deflate_bomb(zeros.size());
    // The stream stands for one byte followed by whole runs of 258, the longest match deflate
    // allows, so the length is rounded up. For 1000000 this gives 3876 runs, or 1000009 bytes.
    const std::size_t inflated = (zeros.size() + 256) / 258 * 258 + 1;
    // Here the CRC is the real one, since this entry must read through to the end and
    // inflate_entry compares it last.
    fixture::HandEntry entry{
        "word/document.xml", bomb, 8, 0, fixture::crc32(std::string(inflated, '\0')), inflated, {}};
    fixture::write_file(dir / "bomb.docx", fixture::hand_made_zip({entry}));
    // The stream must be under 1000 bytes for a million zeros; a poorly packed one would make the
    // larger bombs costly to build.
    EXPECT_LT(bomb.size(), zeros.size() / 1000);
    EXPECT_TRUE(Package::open(dir / "bomb.docx").read_part("word/document.xml") ==
                std::string(inflated, '\0'));
}

}  // namespace
}  // namespace docweave
