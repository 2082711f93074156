// The zip of a stretch's PDFs read back by Python's zipfile and csv modules: every PDF byte for
// byte under a name of its own (receipts of two folders with one name, names differing in case,
// names with characters an extractor would take as a folder), the CSV inside naming them, and a
// missing PDF refused with the old archive kept.
#include "host/book/book_pdf_zip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/testing/test_support.h"
#include "host/book/tests/book_rows.h"
#include "host/print/tests/book_journal.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
namespace chrono = std::chrono;
using kestrune::testing::read_file;
using kestrune::testing::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Rows = std::vector<std::vector<std::string>>;

class BookPdfZipTest : public ::testing::Test {
  protected:
    // An entry of January `day`; with a PDF file name, the PDF is written in `folder` (holding
    // its own name, so each file's bytes are known).
    BookEntry entry(const std::string& buyer, Outcome outcome, int day,
                    const std::string& pdf_name = "", const char* folder = "收據") {
        BookEntry made;
        made.buyer = buyer;
        made.buyer_number = "01234567";
        made.outcome = outcome;
        made.date = chrono::year{2026} / chrono::January / chrono::day{static_cast<unsigned>(day)};
        made.total = mpz_class(100 * day);
        if (!pdf_name.empty()) {
            const fs::path pdf = temp_ / folder / pdf_name;
            fs::create_directories(pdf.parent_path());
            std::ofstream(pdf) << "%PDF-1.4 " << folder << "/" << pdf_name;
            made.pdf = pdf.string();
            made.number = pdf_name.substr(0, 12);
        }
        return made;
    }

    ScratchFolder temp_;
};

TEST_F(BookPdfZipTest, HoldsEveryPdfUnderANameOfItsOwnAndTheCsvNamingThem) {
    const std::vector<BookEntry> entries = {
        entry("山河文具行", Outcome::issued, 7, "20260107-001-山河文具行.pdf"),
        // The same name in another folder (the book read from two), and in other case.
        entry("山河文具行", Outcome::printed, 7, "20260107-001-山河文具行.pdf", "舊收據"),
        entry("ABC", Outcome::issued, 6, "20260106-001-ABC.pdf"),
        entry("abc", Outcome::print_failed, 6, "20260106-001-abc.pdf", "舊收據"),
        entry("沒開成", Outcome::failed, 5),
        entry("打錯的", Outcome::voided, 5, "20260105-001-打錯的.pdf"),
        entry("斜線\\外面", Outcome::issued, 4, "20260104-001-斜線\\..\\外面.pdf"),
    };
    const fs::path zip = temp_ / "一月.zip";
    write_book_pdf_zip(zip, testing::rows_of(entries));

    const fs::path unpacked = temp_ / "unpacked";
    const nlohmann::json listed = testing::zip_entries(zip, unpacked);
    std::vector<std::string> names;
    for (const nlohmann::json& e : listed) {
        names.push_back(e["name"]);
        // Names beyond ASCII are flagged as UTF-8 (ASCII reads the same in every encoding).
        const std::string name = e["name"];
        const bool ascii = std::all_of(name.begin(), name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        EXPECT_EQ(e["utf8"], !ascii) << name;
    }
    const std::vector<std::string> expected = {
        kZipCsvName,
        "20260107-001-山河文具行.pdf",
        "20260107-001-山河文具行 (2).pdf",
        "20260106-001-ABC.pdf",
        "20260106-001-abc (2).pdf",
        "20260105-001-打錯的.pdf",
        "20260104-001-斜線_.._外面.pdf",
    };
    EXPECT_EQ(names, expected);
    // Unpacked into one flat folder, each PDF as it stands in the receipt folder.
    EXPECT_EQ(kestrune::testing::folder_listing(unpacked).size(), expected.size());
    const std::vector<std::pair<std::string, std::size_t>> pdf_of_entry = {
        {expected[1], 0}, {expected[2], 1}, {expected[3], 2},
        {expected[4], 3}, {expected[5], 5}, {expected[6], 6}};
    for (const auto& [name, index] : pdf_of_entry) {
        EXPECT_EQ(read_file(unpacked / name), read_file(entries[index].pdf)) << name;
    }

    // The CSV inside is the book's CSV, its PDF column naming the files beside it.
    const Rows csv = testing::csv_rows(unpacked / kZipCsvName);
    ASSERT_EQ(csv.size(), entries.size() + 2);
    EXPECT_THAT(csv[0], ElementsAre("日期", "號碼", "買受人", "統一編號", "總額", "狀態", "PDF"));
    EXPECT_THAT(csv[2], ElementsAre("2026-01-07", "20260107-001", "山河文具行", "01234567", "700",
                                    "已列印", expected[2]));
    EXPECT_EQ(csv[4][6], expected[4]);
    EXPECT_EQ(csv[5][5], "開立失敗");
    EXPECT_EQ(csv[5][6], "");
    EXPECT_EQ(csv[6][6], expected[5]);
}

TEST_F(BookPdfZipTest, AMissingPdfIsNamedAndTheOldArchiveKept) {
    const std::vector<BookEntry> entries = {
        entry("山河文具行", Outcome::issued, 7, "20260107-001-山河文具行.pdf"),
        entry("海角書局", Outcome::issued, 6, "20260106-001-海角書局.pdf"),
    };
    fs::remove(entries[1].pdf);
    const fs::path zip = temp_ / "一月.zip";
    std::ofstream(zip) << "last month's archive";
    try {
        write_book_pdf_zip(zip, testing::rows_of(entries));
        ADD_FAILURE() << "an archive without a receipt's PDF was written";
    } catch (const std::runtime_error& failure) {
        EXPECT_THAT(failure.what(), HasSubstr(zip.string()));
        EXPECT_THAT(failure.what(), HasSubstr("20260106-001"));
        EXPECT_THAT(failure.what(), HasSubstr(entries[1].pdf));
    }
    EXPECT_EQ(read_file(zip), "last month's archive");
    EXPECT_THAT(kestrune::testing::folder_listing(temp_.path()), ElementsAre("一月.zip", "收據"));

    EXPECT_THROW(write_book_pdf_zip(temp_ / "沒有的資料夾/一月.zip", {}), std::system_error);
}

TEST_F(BookPdfZipTest, NoRowsIsAnArchiveWithTheCsvAlone) {
    const fs::path zip = temp_ / "空.zip";
    write_book_pdf_zip(zip, {});
    const nlohmann::json listed = testing::zip_entries(zip, temp_ / "unpacked");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["name"], kZipCsvName);
    EXPECT_EQ(testing::csv_rows(temp_ / "unpacked" / kZipCsvName).back()[5], "已開立 0 張");
}

}  // namespace
}  // namespace kestrune::receipt
