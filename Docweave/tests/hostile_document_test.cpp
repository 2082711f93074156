// Hostile templates through the real entry points: Document (run_version, execute_set, output)
// and `docweave fill`. Each gives a clear error, or a correct result, in bounded memory; a
// failed fill leaves nothing (not even a temporary file) where the output was to go, and no
// byte of a file outside the package ever shows up.
#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/docweave.h"
#include "Docweave/package/tests/zip_fixture.h"
#include "Docweave/tests/docx_fixture.h"

namespace {

namespace fs = std::filesystem;
using docweave::DocweaveError;
using docweave::testing::document_xml;
using docweave::testing::write_docx;
using kestrune::testing::folder_listing;
using kestrune::testing::read_file;
using kestrune::testing::run_program;
using kestrune::testing::ScratchFolder;
using kestrune::testing::write_file;
using ::testing::HasSubstr;
using ::testing::Not;
using Document = docweave::Docweave::Document;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// What /etc/passwd starts with on every Linux machine: never in any output.
constexpr const char* kPasswdText = "root:x:0:0";
// Far below what inflating a bomb or expanding entities would take, far above a fill.
constexpr long kMemoryBoundKib = 1 << 20;

const std::string kPlaceholderBody =
    "<w:p><w:r><w:t>買受人：【甲】</w:t></w:r></w:p><w:p><w:r><w:t>end</w:t></w:r></w:p>";

std::string zip_bytes(const std::string& document) {
    ScratchFolder scratch;
    write_docx(scratch / "t.docx", document);
    return read_file(scratch / "t.docx");
}

// A package whose word/document.xml is a deflate stream that inflates to `inflated` zero bytes
// while its headers declare `declared`.
std::string bomb_package(std::uint64_t inflated, std::uint64_t declared) {
    using docweave::fixture::stored_entry;
    const std::string types =
        "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
        "<Default Extension='xml' ContentType='application/xml'/></Types>";
    return docweave::fixture::hand_made_zip(
        {stored_entry("[Content_Types].xml", types),
         {"word/document.xml", docweave::fixture::deflate_bomb(inflated), 8, 0, 0, declared, {}}});
}

std::string doctype_document(const std::string& doctype, const std::string& reference) {
    return "<?xml version='1.0' encoding='UTF-8'?>" + doctype + "<w:document xmlns:w='" +
           docweave::testing::kWNamespace + "'><w:body><w:p><w:r><w:t>【甲】" + reference +
           "</w:t></w:r></w:p></w:body></w:document>";
}

std::string billion_laughs() {
    std::string doctype = "<!DOCTYPE w:document [<!ENTITY l0 'lol'>";
    for (int level = 1; level <= 9; ++level) {
        doctype += "<!ENTITY l" + std::to_string(level) + " '";
        for (int i = 0; i < 10; ++i) {
            doctype += "&l" + std::to_string(level - 1) + ";";
        }
        doctype += "'>";
    }
    return doctype_document(doctype + "]>", "&l9;");
}

// A paragraph whose run sits inside `depth` nested insertions, then the usual paragraphs.
std::string deep_chain(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<w:ins w:id='" + std::to_string(i) + "' w:author='x'>";
        close += "</w:ins>";
    }
    return document_xml("<w:p>" + open + "<w:r><w:t>【甲】</w:t></w:r>" + close + "</w:p>" +
                        kPlaceholderBody);
}

// An OLE compound file (version 3) as Office writes a password-protected document: the header,
// a FAT sector and a directory sector naming the root entry and `streams`. The streams' data
// is left out: a file is refused on its signature and names alone.
std::string compound_file(const std::vector<std::u16string>& streams) {
    constexpr std::size_t kSector = 512;
    std::string bytes(3 * kSector, '\0');
    const auto put = [&](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
        }
    };
    bytes.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put(0x18, 0x003E, 2);  // minor version
    put(0x1A, 0x0003, 2);  // major version 3: 512-byte sectors
    put(0x1C, 0xFFFE, 2);  // little-endian
    put(0x1E, 9, 2);       // sector shift
    put(0x20, 6, 2);       // mini sector shift
    put(0x2C, 1, 4);       // one FAT sector
    put(0x30, 1, 4);       // the directory starts at sector 1
    put(0x38, 4096, 4);    // mini stream cutoff
    put(0x3C, 0xFFFFFFFE, 4);
    put(0x44, 0xFFFFFFFE, 4);
    put(0x4C, 0, 4);  // the FAT is sector 0
    for (std::size_t i = 1; i < 109; ++i) {
        put(0x4C + 4 * i, 0xFFFFFFFF, 4);
    }
    put(kSector, 0xFFFFFFFD, 4);      // sector 0: FAT
    put(kSector + 4, 0xFFFFFFFE, 4);  // sector 1: the directory, one sector long
    for (std::size_t i = 2; i < kSector / 4; ++i) {
        put(kSector + 4 * i, 0xFFFFFFFF, 4);
    }
    std::vector<std::u16string> names = {u"Root Entry"};
    names.insert(names.end(), streams.begin(), streams.end());
    for (std::size_t entry = 0; entry < names.size() && entry < 4; ++entry) {
        const std::size_t at = 2 * kSector + 128 * entry;
        for (std::size_t i = 0; i < names[entry].size(); ++i) {
            put(at + 2 * i, names[entry][i], 2);
        }
        put(at + 64, static_cast<std::uint32_t>(2 * (names[entry].size() + 1)), 2);
        bytes[at + 66] = entry == 0 ? 5 : 2;  // root storage, stream
        put(at + 68, 0xFFFFFFFF, 4);          // no siblings
        put(at + 72, entry + 1 < names.size() ? entry + 1 : 0xFFFFFFFF, 4);
        put(at + 76, entry == 0 && names.size() > 1 ? 1 : 0xFFFFFFFF, 4);
    }
    return bytes;
}

// A package in ISO/IEC 29500 Strict: its main part and relationships in the purl.oclc.org
// namespaces.
std::string strict_package() {
    ScratchFolder scratch;
    write_docx(scratch / "t.docx",
               "<?xml version='1.0' encoding='UTF-8'?><w:document "
               "xmlns:w='http://purl.oclc.org/ooxml/wordprocessingml/main'><w:body><w:p><w:r>"
               "<w:t>【甲】</w:t></w:r></w:p></w:body></w:document>",
               {{"_rels/.rels",
                 "<?xml version='1.0' encoding='UTF-8'?><Relationships "
                 "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
                 "<Relationship Id='rId1' Type='http://purl.oclc.org/ooxml/officeDocument/"
                 "relationships/officeDocument' Target='word/document.xml'/></Relationships>"}});
    return read_file(scratch / "t.docx");
}

struct HostileCase {
    const char* name;
    std::function<std::string()> file_bytes;
    // A part of the error message; nullptr where the template is odd but fillable, and the fill
    // must succeed.
    const char* message;
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

const HostileCase kCases[] = {
    {"not_a_zip", [] { return std::string("Dear customer, this is a letter.\n"); },
     "not a zip archive"},
    {"truncated_zip",
     [] {
         const std::string whole = zip_bytes(document_xml(kPlaceholderBody));
         return whole.substr(0, whole.size() / 2);
     },
     "zip"},
    {"no_main_document",
     [] {
         ScratchFolder scratch;
         write_docx(scratch / "t.docx", "", {{"word/styles.xml", "<w:styles/>"}});
         return read_file(scratch / "t.docx");
     },
     "word/document.xml"},
    {"strict_open_xml", strict_package, "Strict Open XML"},
    {"encrypted_with_a_password",
     [] {
         return compound_file({u"EncryptionInfo", u"EncryptedPackage",
                               u"\x06"
                               u"DataSpaces"});
     },
     "encrypted with a password"},
    {"word_97_binary",
     [] {
         return compound_file({u"WordDocument", u"1Table"});
     },
     "Word 97-2003"},
    {"external_entity",
     [] {
         return zip_bytes(doctype_document(
             "<!DOCTYPE w:document [<!ENTITY xxe SYSTEM 'file:///etc/passwd'>]>", "&xxe;"));
     },
     "DOCTYPE"},
    {"external_dtd",
     [] {
         return zip_bytes(
             doctype_document("<!DOCTYPE w:document SYSTEM 'file:///etc/passwd'>", ""));
     },
     "DOCTYPE"},
    {"billion_laughs", [] { return zip_bytes(billion_laughs()); }, "DOCTYPE"},
    {"deep_element_chain", [] { return zip_bytes(deep_chain(100000)); }, "levels deep"},
    {"deep_chain_a_real_document_could_have", [] { return zip_bytes(deep_chain(900)); }, nullptr},
    {"bomb_declaring_its_size", [] { return bomb_package(5 * kGiB, 5 * kGiB); }, "allowed"},
    {"bomb_lying_about_its_size", [] { return bomb_package(5 * kGiB, 4096); }, "inflates beyond"},
    {"invalid_utf8_text",
     [] {
         return zip_bytes(document_xml("<w:p><w:r><w:t>\xff\xfe bad \xc3(</w:t></w:r></w:p>" +
                                       kPlaceholderBody));
     },
     "UTF-8"},
    {"relationships_pointing_outside",
     [] {
         // The main document, the styles and a picture all named outside the package, and an
         // external picture link: none of them may be read; the fill goes on.
         ScratchFolder scratch;
         const std::string rels =
             "<?xml version='1.0' encoding='UTF-8'?><Relationships "
             "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
             "<Relationship Id='rId1' Type='http://schemas.openxmlformats.org/officeDocument/"
             "2006/relationships/styles' Target='../../../../../etc/passwd'/>"
             "<Relationship Id='rId2' Type='http://schemas.openxmlformats.org/officeDocument/"
             "2006/relationships/image' Target='/../../etc/passwd'/>"
             "<Relationship Id='rId3' Type='http://schemas.openxmlformats.org/officeDocument/"
             "2006/relationships/image' Target='file:///etc/passwd' TargetMode='External'/>"
             "</Relationships>";
         const std::string package_rels =
             "<?xml version='1.0' encoding='UTF-8'?><Relationships "
             "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
             "<Relationship Id='rId1' Type='http://schemas.openxmlformats.org/officeDocument/"
             "2006/relationships/officeDocument' Target='../../../../etc/passwd'/>"
             "</Relationships>";
         write_docx(scratch / "t.docx", document_xml(kPlaceholderBody),
                    {{"word/_rels/document.xml.rels", rels}, {"_rels/.rels", package_rels}});
         return read_file(scratch / "t.docx");
     },
     nullptr},
};

class HostileTemplate : public ::testing::TestWithParam<HostileCase> {
  protected:
    void SetUp() override {
        write_file(template_file(), GetParam().file_bytes());
        fs::create_directory(out_folder());
    }
    fs::path template_file() const { return scratch_ / "範本.docx"; }
    fs::path out_folder() const { return scratch_ / "out"; }

    ScratchFolder scratch_;
};

TEST_P(HostileTemplate, DocumentRefusesItClearlyAndWritesNothing) {
    const HostileCase& c = GetParam();
    Document document;
    document.set_word_version_path("範本", template_file().string());
    const std::string out_prefix = out_folder().string() + "/";
    if (c.message == nullptr) {
        document.run_version("範本", out_prefix);
        document.set("【甲】", "王小明");
        document.execute_set();
        ::testing::internal::CaptureStdout();
        document.output("收據");
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(folder_listing(out_folder()), std::vector<std::string>{"收據.docx"});
        const auto filled = docweave::testing::read_zip(out_folder() / "收據.docx");
        EXPECT_THAT(filled.at("word/document.xml"), HasSubstr("買受人：王小明"));
        for (const auto& [name, bytes] : filled) {
            EXPECT_THAT(bytes, Not(HasSubstr(kPasswdText))) << name;
        }
        return;
    }
    try {
        document.run_version("範本", out_prefix);
        FAIL() << "the template opened";
    } catch (const DocweaveError& error) {
        EXPECT_THAT(error.what(), HasSubstr(c.message));
        EXPECT_THAT(error.what(), HasSubstr("範本.docx"));
        EXPECT_THAT(error.what(), Not(HasSubstr(kPasswdText)));
    }
    // Nothing was opened, so neither a fill nor an output may write anything.
    document.set("【甲】", "王小明");
    EXPECT_THROW(document.execute_set(), DocweaveError);
    EXPECT_THROW(document.output("收據"), DocweaveError);
    EXPECT_EQ(folder_listing(out_folder()), std::vector<std::string>{});
}

TEST_P(HostileTemplate, FillToolFailsInBoundedMemoryAndLeavesNoOutput) {
    const HostileCase& c = GetParam();
    write_file(scratch_ / "queue.json", R"([{"old": "【甲】", "new": "王小明"}])");
    const fs::path out = out_folder() / "收據.docx";
    const auto run =
        run_program({std::string(KESTRUNE_BIN_DIR) + "/docweave", "fill", template_file().string(),
                     "--queue", (scratch_ / "queue.json").string(), "--out", out.string()});
    EXPECT_LT(run.peak_memory_kib, kMemoryBoundKib);
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(kPasswdText)));
    if (c.message == nullptr) {
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(folder_listing(out_folder()), std::vector<std::string>{"收據.docx"});
        return;
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(folder_listing(out_folder()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileTemplate, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
