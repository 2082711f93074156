// The book and printing through the program itself: --export without a window (CSV, an Excel
// workbook, a zip of the PDFs), --book opening on a folder with receipts, and real receipts
// printed on issue by a real print server (print/tests/private_cups.h), from a request or from
// the window's session, also when the printer is stopped; a real receipt issued again; and the
// shop backed up while a receipt is issued, then restored into an emptied home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

#include "common/testing/program_wrappers.h"
#include "common/testing/saved_seller.h"
#include "host/book/receipt_book.h"
#include "host/desktop/window_receipts.h"
#include "host/print/tests/book_journal.h"
#include "host/print/tests/book_test_support.h"
#include "host/print/tests/private_cups.h"
#include "host/receipt/folder_move.h"
#include "host/receipt/journal.h"
#include "host/receipt/receipt_issuer.h"
#include "host/receipt/request_json.h"
#include "host/receipt/tests/receipt_test_support.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::BackgroundProgram;
using kestrune::testing::ProgramResult;
using kestrune::testing::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::PrivateCups;
using Rows = std::vector<std::vector<std::string>>;

// A user: configuration and drive C: in a scratch folder, a seller saved and `settings` (further
// groups) written after it.
class BookUser {
  public:
    // The seller's settings go under config, where command() points XDG_CONFIG_HOME. The request
    // is written through a temporary stream, which is flushed and closed at the end of the
    // statement, so request.json is complete before a program reads it.
    explicit BookUser(const std::string& settings = "") {
        kestrune::testing::write_saved_seller(home_ / "config", settings);
        std::ofstream(request()) << request_to_json(testing::sample_request()).dump(2);
    }

    fs::path home() const { return home_.path(); }
    fs::path request() const { return home_ / "request.json"; }
    // Tests write journals here directly and the program finds them, because command() sets
    // KESTRUNE_DRIVE_C to the c folder above. The two paths have to change together.
    fs::path receipts() const { return home_ / "c/Kestrune/免用統一發票收據"; }

    // Only builds the argument list, so the same call can be run to its end by run(), kept in the
    // background by BackgroundProgram, or wrapped again, as for the full standard output.
    std::vector<std::string> command(const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment = {}) const {
        // env(1) takes its options ("-u NAME") before any assignment.
        std::vector<std::string> argv = {"env"};
        // Callers' entries go in first because they may hold options such as "-u", "DISPLAY",
        // which env would otherwise take for the command to run.
        argv.insert(argv.end(), environment.begin(), environment.end());
        // These assignments reach the child alone; the test process keeps its own environment.
        // Coming after the caller's entries, they win if a caller sets the same names.
        argv.insert(argv.end(), {"XDG_CONFIG_HOME=" + (home_ / "config").string(),
                                 "KESTRUNE_DRIVE_C=" + (home_ / "c").string()});
        argv.push_back(std::string(KESTRUNE_BIN_DIR) + "/kestrune-receipt");
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    ProgramResult run(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {}) const {
        return kestrune::testing::run_program(command(arguments, environment));
    }

  private:
    ScratchFolder home_{"kestrune-book-user"};
};

// The receipts sit on both sides of each bound: 2025-12-31 and 2026-02-01 lie one day outside the
// range, 2026-01-01 and 2026-01-31 exactly on it. This pins the range as inclusive at both ends.
TEST(ReceiptBookProgram, ExportsAMonthAsCsvWithoutAWindow) {
    const BookUser user;
    testing::journal_receipt_lines(user.receipts(), "山河文具行", "2025-12-31", 100, 1);
    // The comma in the customer's name checks the quoting: the name has to come back from csv_rows
    // as one field, not two.
    testing::journal_receipt_lines(user.receipts(), "山河文具行, 台北店", "2026-01-01", 2730, 1);
    testing::journal_receipt_lines(user.receipts(), "海角書局", "2026-01-15", 500, 1, "failed");
    testing::journal_receipt_lines(user.receipts(), "海角書局", "2026-01-31", 70, 1);
    testing::journal_receipt_lines(user.receipts(), "明年的", "2026-02-01", 9, 1);
    const fs::path csv = user.home() / "一月.csv";
    const ProgramResult run =
        user.run({"--export", "--from", "2026-01-01", "--to", "2026-01-31", "--out", csv.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    const Rows rows = testing::csv_rows(csv);
    // One header row, the three January entries with the newest first, and one row of totals make
    // five.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][2], "海角書局");
    EXPECT_EQ(rows[1][0], "2026-01-31");
    // A failed request is listed with its outcome, although it counts for nothing in the totals.
    EXPECT_EQ(rows[2][5], "開立失敗");
    EXPECT_THAT(
        rows[3],
        ElementsAre("2026-01-01", "20260101-001", "山河文具行, 台北店", "24536806", "2730",
                    "已開立", (user.receipts() / "20260101-001-山河文具行, 台北店.pdf").string()));
    // The total is 2730 + 70 = 2800 over 2 issued receipts; the failed request's 500 is left out
    // of both the sum and the count.
    EXPECT_THAT(rows[4], ElementsAre("合計", "", "", "", "2800", "已開立 2 張", ""));

    // Without a range: everything.
    ASSERT_EQ(user.run({"--export", "--out", csv.string()}).status, 0);
    // Header, all five journalled entries and the totals make seven. The file now holds the
    // unranged export, which the comparison with standard output below relies on.
    EXPECT_EQ(testing::csv_rows(csv).size(), 7u);

    // "--out -": the same CSV on standard output, and no file; a standard output that cannot
    // take it fails the export.
    const ProgramResult piped = user.run({"--export", "--out", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // Byte for byte the file written just before, so nothing else, such as a progress message, may
    // be printed to standard output along with the CSV.
    EXPECT_EQ(piped.out, kestrune::testing::read_file(csv));
    EXPECT_FALSE(fs::exists(user.home() / "-"));
    const ProgramResult full = kestrune::testing::run_program(
        kestrune::testing::with_full_standard_output(user.command({"--export", "--out", "-"})));
    // Status 1 stands for work that failed, while arguments the program refuses give 2.
    EXPECT_EQ(full.status, 1);
    EXPECT_THAT(full.err, HasSubstr("kestrune-receipt: cannot write standard output: "));
}

TEST(ReceiptBookProgram, ExportsAMonthAsAWorkbookAndAZipOfItsPdfs) {
    const BookUser user;
    // Unlike journal_receipt_lines, journal_receipt also leaves a PDF for an issued receipt, which
    // the archive needs. The number after the name is the day in January 2026, so 5 becomes
    // 20260105-001.
    testing::journal_receipt(user.receipts(), "山河文具行", 5, 2730, 1);
    testing::journal_receipt(user.receipts(), "海角書局", 6, 1200000, 1);
    testing::journal_receipt(user.receipts(), "海角書局", 7, 45, 1, "failed");
    // This one has journal lines but no PDF. If the range were ignored for the archive, the export
    // would fail on the missing file, as it does at the end of this test.
    testing::journal_receipt_lines(user.receipts(), "明年的", "2026-02-01", 9, 1);
    const fs::path xlsx = user.home() / "一月.xlsx";
    const fs::path zip = user.home() / "一月.zip";
    const std::vector<std::string> january = {"--export",    "--from",     "2026-01-01",
                                              "--to",        "2026-01-31", "--out",
                                              xlsx.string(), "--pdfs",     zip.string()};
    const ProgramResult run = user.run(january);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_THAT(run.err, Not(HasSubstr("replaced")));

    // Row 1 of the sheet is the header and the newest entry follows: row 2 is the failed request
    // of the 7th, rows 3 and 4 the receipts of the 6th and 5th, row 5 the totals.
    const nlohmann::json cells = testing::xlsx_sheet(xlsx)["cells"];
    EXPECT_EQ(cells["A2"]["type"], "d");
    EXPECT_EQ(cells["A2"]["value"], "2026-01-07T00:00:00");
    EXPECT_EQ(cells["F2"]["value"], "開立失敗");
    // Column D has to be a string cell although it holds only digits; as a number it could be
    // reformatted or lose leading zeros.
    EXPECT_EQ(cells["D3"]["type"], "s");
    EXPECT_EQ(cells["D3"]["value"], "24536806");
    EXPECT_EQ(cells["E3"]["value"], 1200000);
    EXPECT_EQ(cells["E3"]["format"], "#,##0");
    // The total is a formula with its result stored beside it, so a reader that doesn't
    // recalculate still shows 1202730. The failed request's 45 is not part of it.
    EXPECT_EQ(cells["E5"]["type"], "f");
    EXPECT_EQ(cells["E5"]["cached"], 1200000 + 2730);
    EXPECT_FALSE(cells.contains("A6"));  // February is left out

    const fs::path unpacked = user.home() / "unpacked";
    std::vector<std::string> names;
    // The names are collected in the archive's own order, since the check below covers the order
    // too: the CSV first, then the PDFs, newest first. The failed request has no PDF and so no
    // entry.
    for (const nlohmann::json& entry : testing::zip_entries(zip, unpacked)) {
        names.push_back(entry["name"]);
    }
    EXPECT_THAT(names, ElementsAre("收據簿.csv", "20260106-001-海角書局.pdf",
                                   "20260105-001-山河文具行.pdf"));
    // names[2] is the receipt of the 5th; its bytes in the archive must equal those of the file in
    // the receipts folder.
    EXPECT_EQ(kestrune::testing::read_file(unpacked / names[2]),
              kestrune::testing::read_file(user.receipts() / names[2]));
    const Rows csv = testing::csv_rows(unpacked / "收據簿.csv");
    ASSERT_EQ(csv.size(), 5u);
    // Inside the archive the last column is the bare name of the entry beside the CSV, where a CSV
    // exported on its own gives the full path. The unpacked folder therefore makes sense on
    // another machine.
    EXPECT_THAT(csv[3], ElementsAre("2026-01-05", "20260105-001", "山河文具行", "24536806", "2730",
                                    "已開立", names[2]));
    EXPECT_THAT(csv[4], ElementsAre("合計", "", "", "", "1202730", "已開立 2 張", ""));

    // Again: the files are replaced, and the program says so.
    const ProgramResult again = user.run(january);
    ASSERT_EQ(again.status, 0) << again.err;
    // Replacing a file is reported on standard error and is no failure; the first run, which found
    // no files, was checked above for not saying it.
    EXPECT_THAT(again.err, HasSubstr("replaced the existing " + xlsx.string()));
    EXPECT_THAT(again.err, HasSubstr("replaced the existing " + zip.string()));

    // A receipt's PDF gone: no archive, the missing file named.
    fs::remove(user.receipts() / names[1]);
    // The archive of the earlier runs has to go first, or its presence afterwards would say
    // nothing about whether the failed export wrote one.
    fs::remove(zip);
    const ProgramResult missing =
        user.run({"--export", "--to", "2026-01-31", "--pdfs", zip.string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr((user.receipts() / names[1]).string()));
    EXPECT_FALSE(fs::exists(zip));
}

// The seller changed the output folder: the export lists both folders' receipts; a move of the
// old folder's receipts cut short right after it began is finished by the program's next start.
TEST(ReceiptBookProgram, ExportsEveryFolderOfTheBookAndTheNextStartFinishesAMove) {
    const BookUser user;
    // The same file the program reads: XDG_CONFIG_HOME is the config folder, and the program's
    // settings lie in kestrune below it.
    const fs::path ini = user.home() / "config/kestrune/receipt-window.ini";
    const fs::path new_folder = user.home() / "新收據";
    SettingsValues values;
    values.seller.name = "老店";
    values.output_folder = new_folder.string();
    // Saving the settings makes the new folder the current one; the next call records the old
    // folder as one the book still has to read. An export looks at both.
    save_settings_values(ini, values);
    ASSERT_TRUE(remember_known_folder(ini, user.receipts(), [](const std::string&) {}));
    testing::journal_receipt_lines(user.receipts(), "舊客", "2026-01-02", 100, 1);
    testing::journal_receipt_lines(new_folder, "新客", "2026-01-03", 200, 1);
    const fs::path csv = user.home() / "全部.csv";
    // The lambda returns the rows, so it can only use EXPECT_EQ: a failing ASSERT_EQ does a plain
    // return, which does not compile in a function with a result.
    const auto exported = [&] {
        const ProgramResult run = user.run({"--export", "--out", csv.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return testing::csv_rows(csv);
    };

    Rows rows = exported();
    // Header, one receipt from each folder and the totals: 100 + 200 = 300, with the newer receipt
    // first although it comes from the other folder.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][2], "新客");
    EXPECT_EQ(rows[2][2], "舊客");
    EXPECT_EQ(rows[2][6], (user.receipts() / "20260102-001-舊客.pdf").string());
    EXPECT_EQ(rows[3][4], "300");

    // The log lies in the folder moved to and holds just its first line, which names the folder
    // moved from. That is the state of a move that has begun but not yet moved a receipt.
    std::ofstream(new_folder / kMoveLogName)
        << nlohmann::json{{"from", user.receipts().string()}}.dump() << "\n";
    // The same export now finishes the move before it reads the journals. The row count stays at
    // four, so the old receipt is neither lost nor listed twice; only its PDF path changes to the
    // new folder.
    rows = exported();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2][6], (new_folder / "20260102-001-舊客.pdf").string());
    EXPECT_FALSE(fs::exists(new_folder / kMoveLogName));
    // file_size throws if the file is missing, so this asks for two things: the old folder's
    // journal is still there, and it has been emptied.
    EXPECT_EQ(fs::file_size(Journal(user.receipts()).file()), 0u);
}

TEST(ReceiptBookProgram, RefusesExportArgumentsItCannotUseAndWritesNothing) {
    const BookUser user;
    struct Refusal {
        std::vector<std::string> arguments;
        const char* says;
    };
    const fs::path csv = user.home() / "out.csv";
    const fs::path xlsx = user.home() / "out.xlsx";
    const fs::path zip = user.home() / "out.zip";
    // 2026-02-30 has the right form but is no day of the calendar, while 1/31 has the wrong form;
    // both must be refused. The last case asks for a workbook and an archive together, so neither
    // may be started before the range is checked.
    const std::vector<Refusal> refusals = {
        {{"--export"}, "needs --out"},
        {{"--export", "--from", "2026-02-30", "--out", csv.string()},
         "\"2026-02-30\" is not a date"},
        {{"--export", "--to", "1/31", "--out", csv.string()}, "is not a date"},
        {{"--export", "--out"}, "--out needs a FILE"},
        {{"--export", "--since", "2026-01-01", "--out", csv.string()}, "unknown option --since"},
        {{"--export", "--pdfs", "-"}, "not written to standard output"},
        {{"--book", "extra"}, "usage"},
        {{"--export", "--from", "2026-02-01", "--to", "2026-01-31", "--out", csv.string()},
         "--from 2026-02-01 is later than --to 2026-01-31"},
        {{"--export", "--from", "2026-01-02", "--to", "2026-01-01", "--out", xlsx.string(),
          "--pdfs", zip.string()},
         "is later than"},
    };
    // Each refusal must exit with 2, give its own reason and show the usage. The files are looked
    // for after the loop, so a single check covers what all the cases might have written.
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.says);
        const ProgramResult run = user.run(refusal.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(refusal.says));
        EXPECT_THAT(run.err, HasSubstr("usage:"));
    }
    EXPECT_FALSE(fs::exists(csv));
    EXPECT_FALSE(fs::exists(xlsx));
    EXPECT_FALSE(fs::exists(zip));
    // A file that cannot be written: status 1, nothing left behind.
    const ProgramResult unwritable =
        user.run({"--export", "--out", (user.home() / "沒有/out.csv").string()});
    // The arguments are valid here and only the folder is missing, so the status is 1 and not 2.
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_THAT(unwritable.err, HasSubstr("out.csv"));
}

// A backup taken while a second program is in the middle of a receipt waits for that receipt,
// and holds it whole; restored into the emptied home it is the same book, stamps and settings.
TEST(ShopBackup, TakenWhileAReceiptIsIssuedRestoresAWorkingBookIntoAnEmptyHome) {
    // The stamp is named by its file name alone, and the image is copied next to the settings file
    // below. The backup has to follow that setting to include it.
    const BookUser user("[stamps]\nexempt_stamp=我的章.png\n");
    const fs::path config = user.home() / "config/kestrune";
    fs::copy_file(fs::path(KESTRUNE_SOURCE_DIR) / "host/resources/免用統一發票章.png",
                  config / "我的章.png");
    // A finished receipt comes first, so the backup holds one issued before it began and one
    // issued while it waited.
    ASSERT_EQ(user.run({"--request", user.request().string()}).status, 0);

    // The second program stops with its receipt's files written but not yet named.
    BackgroundProgram issuer(
        user.command({"--request", user.request().string()}, {"KESTRUNE_PAUSE_AT=pdf"}));
    // The text after << is evaluated only when the assertion fails, so wait() is not called on a
    // stopped program in the normal case, where it would not return.
    ASSERT_TRUE(issuer.wait_until_stopped()) << issuer.wait().err;
    const fs::path archive = user.home() / "備份.tar.zst";
    BackgroundProgram backup(user.command({"--backup", archive.string()}));
    // Half a second in which a backup that did not wait would have had time to write its archive.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(archive)) << "the backup did not wait for the receipt";
    // The order matters: the backup can end only after the issuer has finished, so the issuer is
    // resumed and waited for first. Waiting for the backup before SIGCONT would hang.
    issuer.signal(SIGCONT);
    ASSERT_EQ(issuer.wait().status, 0);
    const ProgramResult backed_up = backup.wait();
    ASSERT_EQ(backed_up.status, 0) << backed_up.err;

    // What the shop had, then a new disk: nothing of it left.
    ScratchFolder kept;
    // The copy is taken after both programs have ended, so it includes the second receipt, and
    // before anything is removed. It is what the restored files are compared with.
    fs::copy(user.home() / "config", kept / "config", fs::copy_options::recursive);
    fs::copy(user.home() / "c", kept / "c", fs::copy_options::recursive);
    fs::remove_all(user.home() / "config");
    fs::remove_all(user.home() / "c");
    const ProgramResult restored = user.run({"--restore", archive.string()});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_THAT(restored.out, HasSubstr("我的章.png"));
    for (const char* folder : {"config/kestrune", "c/Kestrune/免用統一發票收據"}) {
        // The names are compared first, then the content of each file. A file missing after the
        // restore and one too many both show up in the listing.
        const std::vector<std::string> names = kestrune::testing::folder_listing(kept / folder);
        EXPECT_EQ(kestrune::testing::folder_listing(user.home() / folder), names) << folder;
        for (const std::string& name : names) {
            EXPECT_EQ(kestrune::testing::read_file(user.home() / folder / name),
                      kestrune::testing::read_file(kept / folder / name))
                << name;
        }
    }
    // The book opens the restored receipts: both whole, none left half-issued.
    const std::vector<BookEntry> book = read_receipt_book(
        user.receipts(), [](const std::string& warning) { ADD_FAILURE() << warning; });
    // The receipt made before the backup and the one it waited for. A warning while reading the
    // journal fails the test as well, so the restored journal has to be whole.
    ASSERT_EQ(book.size(), 2u);
    for (const BookEntry& entry : book) {
        EXPECT_EQ(entry.outcome, Outcome::issued);
        EXPECT_TRUE(fs::is_regular_file(entry.pdf)) << entry.pdf;
    }
    const fs::path csv = user.home() / "還原後.csv";
    ASSERT_EQ(user.run({"--export", "--out", csv.string()}).status, 0);
    // back() is the row of totals, and its sixth column counts the issued receipts.
    EXPECT_EQ(testing::csv_rows(csv).back()[5], "已開立 2 張");

    // Never over what is there: neither a second restore nor a backup onto an archive.
    const std::string journal = kestrune::testing::read_file(user.receipts() / Journal::kFileName);
    const ProgramResult again = user.run({"--restore", archive.string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_THAT(again.err, HasSubstr("is there already"));
    // The journal was read just before the second restore; the same bytes afterwards show that the
    // refusal came before anything was written.
    EXPECT_EQ(kestrune::testing::read_file(user.receipts() / Journal::kFileName), journal);
    const ProgramResult over = user.run({"--backup", archive.string()});
    EXPECT_EQ(over.status, 1);
    EXPECT_THAT(over.err, HasSubstr("is there already"));
}

// An archive that is not our backup, or whose manifest would write outside the places it names,
// restores nothing.
TEST(ShopBackup, RefusesArchivesItDidNotWrite) {
    const BookUser user;
    // With python -c, sys.argv[1] is the archive and the rest alternates between entry names and
    // contents, which the two slices pair up. The script writes names exactly as given, so a case
    // can hold what the backup itself would not produce.
    const std::string make_tar =
        "import io, sys, tarfile\n"
        "with tarfile.open(sys.argv[1], 'w') as t:\n"
        "    for name, text in zip(sys.argv[2::2], sys.argv[3::2]):\n"
        "        data = text.encode()\n"
        "        info = tarfile.TarInfo(name)\n"
        "        info.size = len(data)\n"
        "        t.addfile(info, io.BytesIO(data))\n";
    const fs::path outside = user.home() / "外面.txt";
    // Left open on purpose: each case appends its "path" value and closes the object, the list and
    // the manifest.
    const std::string manifest_of =
        R"({"format": "kestrune-receipt backup", "version": 1, "files": [{"entry": "files/0", )";
    struct Case {
        std::vector<std::string> entries;  // name, content, ...
        const char* says;
    };
    // In order: no manifest at all, a relative path, an absolute path with ".." in it that
    // resolves to the outside file, a manifest naming files/0 without that entry in the archive,
    // and a manifest that is cut-off JSON.
    const std::vector<Case> cases = {
        {{"files/0", "x"}, "not a backup of kestrune-receipt"},
        {{"files/0", "x", "kestrune-backup.json", manifest_of + R"("path": "外面.txt"}]})"},
         "in a way it never writes"},
        {{"files/0", "x", "kestrune-backup.json",
          manifest_of + R"("path": ")" + (user.home() / "a/../外面.txt").string() + R"("}]})"},
         "in a way it never writes"},
        {{"kestrune-backup.json", manifest_of + R"("path": ")" + outside.string() + R"("}]})"},
         "names files it does not hold"},
        {{"kestrune-backup.json", "{"}, "manifest cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const fs::path archive = user.home() / "別人的.tar";
        std::vector<std::string> argv = {"/usr/bin/python3", "-c", make_tar, archive.string()};
        argv.insert(argv.end(), c.entries.begin(), c.entries.end());
        kestrune::testing::output_of(argv);
        const ProgramResult run = user.run({"--restore", archive.string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.says));
        // Checked in every round, since several cases aim at this very file. The listing below
        // shows that nothing was added to the settings either.
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_EQ(kestrune::testing::folder_listing(user.home() / "config/kestrune"),
                  std::vector<std::string>{"receipt-window.ini"});  // the user's own, alone
        fs::remove(archive);
    }
}

// The window runs on Qt's offscreen platform, so the test needs no display; the pause point shows
// that the program got as far as the book.
TEST(ReceiptBookProgram, OpensTheBookOnAFolderWithReceipts) {
    const BookUser user;
    testing::journal_receipt_lines(user.receipts(), "山河文具行", "2026-01-05", 100, 1);
    BackgroundProgram book(
        user.command({"--book"}, {"QT_QPA_PLATFORM=offscreen", "KESTRUNE_PAUSE_AT=book"}));
    ASSERT_TRUE(book.wait_until_stopped()) << book.wait().err;
    EXPECT_THAT(book.err_so_far(), HasSubstr("paused at book"));
    // A stopped process keeps SIGTERM pending until SIGCONT lets it run again, so the request to
    // end is already waiting when it resumes. Status 0 then means it ended by itself and was not
    // killed by the signal.
    book.signal(SIGTERM);
    book.signal(SIGCONT);
    const ProgramResult run = book.wait();
    EXPECT_EQ(run.status, 0) << run.err;

    // QT_QPA_PLATFORM is unset along with the displays, because a value inherited from the test
    // run, such as offscreen, would let the window open.
    const ProgramResult no_display =
        user.run({"--book"}, {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"});
    EXPECT_EQ(no_display.status, 1);
    EXPECT_THAT(no_display.err, HasSubstr("the receipt book needs a desktop"));
}

TEST(ReceiptBookProgram, PrintsEachReceiptOnIssueAndJournalsIt) {
    const PrivateCups& cups = testing::private_cups();
    const BookUser user(std::string("[print]\nafter_issue=true\nprinter=") + PrivateCups::kPrinter +
                        "\n");
    // The environment of the private print server is handed to the child, so the job goes there
    // and not to a printer of the machine running the test.
    const ProgramResult run =
        user.run({"--request", user.request().string()}, {cups.environment()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Waits for the server's output and looks for the customer's name in it, so the receipt's
    // content has really been through the print system.
    EXPECT_THAT(cups.wait_for_print(PrivateCups::kPrinter), HasSubstr("王小明"));
    const std::vector<nlohmann::json> lines = testing::journal_lines(user.receipts());
    // One line for the request received, one for issued and one for printed. The shared id is what
    // ties the print to its receipt.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["event"], "issued");
    EXPECT_EQ(lines[2]["event"], "printed");
    EXPECT_EQ(lines[2]["id"], lines[1]["id"]);
    EXPECT_EQ(lines[2]["printer"], PrivateCups::kPrinter);
}

// The window's receipts take the same path: the settings as saved (賣方設定's 列印) say print.
TEST(ReceiptBookProgram, AWindowSessionsReceiptIsPrintedOnIssue) {
    const PrivateCups& cups = testing::private_cups();
    // The server is shared between tests, and another one prints the same sample request on the
    // same printer. Without clearing, the wait below could be satisfied by that earlier print.
    cups.clear_printed();
    ScratchFolder temp;
    const fs::path ini = temp / "config/receipt-window.ini";
    SettingsValues values;
    values.seller.name = "好日子雜貨店";
    values.output_folder = (temp / "收據").string();
    values.print = {true, PrivateCups::kPrinter};
    save_settings_values(ini, values);
    int argc = 1;
    // QCoreApplication keeps using argc and argv, so they are local variables that live longer
    // than it does.
    char name[] = "receipt_issue_tests";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);  // the notifier's bus connection needs one
    // Declared before the receipts that are given it, so it is destroyed after them.
    ReceiptNotifier notifier([](const std::string&) {}, [](const fs::path&) {});
    WindowReceipts receipts(
        ini, fs::path(KESTRUNE_SOURCE_DIR) / "host/resources", [](const std::string&) {}, notifier);
    // Issued in this process, with no child program; the printer comes from the settings saved in
    // the ini file above.
    receipts.issue(testing::sample_request());
    EXPECT_THAT(cups.wait_for_print(PrivateCups::kPrinter), HasSubstr("王小明"));
    const std::vector<nlohmann::json> lines = testing::journal_lines(temp / "收據");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["event"], "issued");
    EXPECT_EQ(lines[2]["event"], "printed");
}

// Printing comes after issuing: a print failure is reported and journalled, but the status stays 0
// and both files are named on standard output as for any issued receipt.
TEST(ReceiptBookProgram, AStoppedPrinterIsAPrintFailureAndTheReceiptStands) {
    const PrivateCups& cups = testing::private_cups();
    const BookUser user("[print]\nafter_issue=true\nprinter=stopped\n");
    const ProgramResult run =
        user.run({"--request", user.request().string()}, {cups.environment()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, (user.receipts() / "20250104-001-王小明.docx").string() + "\n" +
                           (user.receipts() / "20250104-001-王小明.pdf").string() + "\n");
    EXPECT_THAT(run.err, HasSubstr("was not printed"));
    EXPECT_THAT(testing::pdf_text(user.receipts() / "20250104-001-王小明.pdf"),
                HasSubstr("王小明"));
    const std::vector<nlohmann::json> lines = testing::journal_lines(user.receipts());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]["event"], "print failed");
    // The journal keeps the printer's own reason, so the book can later show this entry as
    // print_failed and not as failed.
    EXPECT_THAT(lines[2]["reason"].get<std::string>(), HasSubstr("\"stopped\" is stopped"));
    const std::vector<BookEntry> book =
        read_receipt_book(user.receipts(), [](const std::string&) {});
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].outcome, Outcome::print_failed);
    EXPECT_EQ(book[0].number, "20250104-001");
    // Nothing came out of the stopped queue, so the failure was not reported for a job that
    // printed after all.
    EXPECT_FALSE(fs::exists(cups.printed_file("stopped")));
}

TEST(ReceiptBookProgram, IssuingAgainGivesANewNumberAndNamesTheRequestItRepeats) {
    ScratchFolder temp;
    const fs::path out = temp / "收據";
    // A request that failed (its template was missing) and was fixed since.
    ReceiptSettings broken = testing::settings_for(out);
    // The template is looked for when a receipt is issued, so the request is journalled before it
    // fails. It takes no number, which is why the next receipt gets 001.
    broken.template_path = temp / "不見了.docx";
    EXPECT_THROW(ReceiptIssuer(broken, [](const std::string&) {}).issue(testing::sample_request()),
                 ReceiptFailure);
    ReceiptIssuer issuer(testing::settings_for(out), [](const std::string&) {});
    issuer.issue(testing::sample_request());  // 001 goes to another receipt meanwhile

    std::vector<BookEntry> book = read_receipt_book(out, [](const std::string&) {});
    // Newest first: book[0] is the receipt that got 001, book[1] the failed request.
    ASSERT_EQ(book.size(), 2u);
    const std::string failed = book[1].id;
    ASSERT_EQ(book[1].outcome, Outcome::failed);
    // The request is read back from the journal by its id, not built again from the sample, so the
    // reissue depends on the journal alone.
    const std::optional<channels::ReceiptRequest> request =
        journalled_request(out, failed, [](const std::string&) {});
    ASSERT_TRUE(request.has_value());
    // Passing the failed id as the second argument records the link; 001 is taken by now, so the
    // number is 002.
    const IssuedReceipt again = issuer.issue(*request, failed);
    EXPECT_EQ(again.pdf, out / "20250104-002-王小明.pdf");

    book = read_receipt_book(out, [](const std::string&) {});
    ASSERT_EQ(book.size(), 3u);
    // The new receipt moves to the front and the failed request to index 2. The link can be read
    // from both ends: reissue_of on the new entry, reissued_as on the old one.
    EXPECT_EQ(book[0].id, again.id);
    EXPECT_EQ(book[0].reissue_of, failed);
    EXPECT_EQ(book[0].number, "20250104-002");
    EXPECT_EQ(book[2].reissued_as, again.id);
}

// 作廢 and 重新開立 through the program, on a real receipt: the refusals (exit 2, the reason on
// stderr, nothing written), the marked copy read back with pdftotext, the journal's links, and
// no second reissue of a voided receipt or a failed request.
TEST(ReceiptBookProgram, VoidsARealReceiptOnceAndIssuesItAgainOnce) {
    const BookUser user;
    ASSERT_EQ(user.run({"--request", user.request().string()}).status, 0);
    const fs::path original = user.receipts() / "20250104-001-王小明.pdf";
    const std::string original_text = testing::pdf_text(original);
    ASSERT_THAT(original_text, HasSubstr("王小明"));
    // A receipt journalled without its files, and a failed request, on days of their own.
    testing::journal_receipt_lines(user.receipts(), "檔案不見了", "2026-01-05", 100, 1);
    // The returned id is needed because a failed request has no receipt number to be named by.
    const std::string failed = testing::journal_receipt_lines(user.receipts(), "山河文具行",
                                                              "2026-01-06", 45, 1, "failed");
    // The count before the refusals; it has to be the same after them, since a refused command may
    // not leave even a journal line.
    const std::size_t journalled = testing::journal_lines(user.receipts()).size();

    struct Refusal {
        std::vector<std::string> arguments;
        const char* says;
    };
    // A reason of only blanks counts as none. "stands" is the answer for a receipt that is neither
    // voided nor failed: it has to be voided before it can be issued again.
    const std::vector<Refusal> refusals = {
        {{"--void", "20250104-001", "--reason", " \t"}, "only with a reason"},
        {{"--void", "20250104-001"}, "--void needs a receipt number and --reason TEXT"},
        {{"--void", "20250104-009", "--reason", "打錯"}, "no receipt numbered 20250104-009"},
        {{"--void", "20260105-001", "--reason", "打錯"}, "has no PDF to mark"},
        {{"--reissue", "20250104-001"}, "stands"},
        {{"--reissue", "no-such-id"}, "no receipt or request \"no-such-id\""},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.says);
        const ProgramResult run = user.run(refusal.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(refusal.says));
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_EQ(testing::journal_lines(user.receipts()).size(), journalled);

    // Voided without a display: the mark needs fonts, not a desktop.
    const ProgramResult voided =
        user.run({"--void", "20250104-001", "--reason", "單價打錯"},
                 {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"});
    ASSERT_EQ(voided.status, 0) << voided.err;
    // The mark goes into a second file with -作廢 added to the name; its path is all that standard
    // output shows.
    const fs::path marked = user.receipts() / "20250104-001-王小明-作廢.pdf";
    EXPECT_EQ(voided.out, marked.string() + "\n");
    const std::string marked_text = testing::pdf_text(marked);
    EXPECT_THAT(marked_text, HasSubstr("作廢"));
    EXPECT_THAT(marked_text, HasSubstr("單價打錯"));
    EXPECT_THAT(marked_text, HasSubstr("王小明"));
    EXPECT_THAT(marked_text, HasSubstr("20250104-001"));
    EXPECT_EQ(testing::pdf_text(original), original_text);  // the original is kept as it was
    const std::vector<nlohmann::json> lines = testing::journal_lines(user.receipts());
    // The journal line names the marked copy and keeps the reason, which the refusal of a second
    // void quotes back.
    EXPECT_EQ(lines.back()["event"], "voided");
    EXPECT_EQ(lines.back()["reason"], "單價打錯");
    EXPECT_EQ(lines.back()["pdf"], marked.string());

    const ProgramResult twice = user.run({"--void", "20250104-001", "--reason", "再一次"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_THAT(twice.err, HasSubstr("already voided (reason: 單價打錯)"));

    // Issued again once, under a new number, linked to the voided one.
    const ProgramResult again = user.run({"--reissue", "20250104-001"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, (user.receipts() / "20250104-002-王小明.docx").string() + "\n" +
                             (user.receipts() / "20250104-002-王小明.pdf").string() + "\n");
    // The voided receipt already has its replacement, so a second reissue is refused and names the
    // number to look for.
    const ProgramResult second = user.run({"--reissue", "20250104-001"});
    EXPECT_EQ(second.status, 2);
    EXPECT_THAT(second.err, HasSubstr("already issued again as 20250104-002"));

    // A failed request, by its id: once.
    const ProgramResult fixed = user.run({"--reissue", failed});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    // The number follows the failed request's own date, 2026-01-06. The failure took no number on
    // that day, so this is 001.
    EXPECT_THAT(fixed.out, HasSubstr("20260106-001-山河文具行.pdf"));
    const ProgramResult refixed = user.run({"--reissue", failed});
    EXPECT_EQ(refixed.status, 2);
    EXPECT_THAT(refixed.err, HasSubstr("already issued again as 20260106-001"));

    const std::vector<BookEntry> book =
        read_receipt_book(user.receipts(), [](const std::string&) {});
    // A number that is not in the book gives an empty entry, so the comparisons below fail with a
    // message and end() is never dereferenced.
    const auto entry = [&](const std::string& number) {
        const auto found = std::find_if(book.begin(), book.end(),
                                        [&](const BookEntry& e) { return e.number == number; });
        return found == book.end() ? BookEntry{} : *found;
    };
    const BookEntry first = entry("20250104-001");
    EXPECT_EQ(first.outcome, Outcome::voided);
    EXPECT_EQ(first.void_reason, "單價打錯");
    // The voided entry leads to its replacement by number, while the replacement refers back by
    // id.
    EXPECT_EQ(first.replacement_number, "20250104-002");
    EXPECT_EQ(entry("20250104-002").reissue_of, first.id);
    EXPECT_EQ(entry("20260106-001").reissue_of, failed);
}

// Two programs reissue one failed request: the first looks it up and stops just before it would
// issue it; meanwhile the second issues it. The first then holds the folder, reads the journals
// again, and refuses with nothing written, so the content is issued once.
TEST(ReceiptBookProgram, AReissueLooksAgainOnceTheFolderIsHeld) {
    const BookUser user;
    const std::string failed = testing::journal_receipt_lines(user.receipts(), "山河文具行",
                                                              "2026-01-06", 45, 1, "failed");
    // The pause comes after the lookup, so the first program still believes that the failed
    // request may be issued again.
    BackgroundProgram first(user.command({"--reissue", failed}, {"KESTRUNE_PAUSE_AT=reissue"}));
    ASSERT_TRUE(first.wait_until_stopped()) << first.wait().err;

    // The second program's reissue, as its journal lines stand once it has issued.
    const Journal journal(user.receipts());
    const fs::path pdf = testing::receipt_pdf(user.receipts(), "山河文具行", "2026-01-06", 1);
    const std::optional<channels::ReceiptRequest> request =
        journalled_request(user.receipts(), failed, [](const std::string&) {});
    ASSERT_TRUE(request.has_value());
    // Both lines carry the id "second", which joins them into one entry; reissue_of on the first
    // of them is what the paused program has to discover when it reads the journal again.
    journal.append({{"id", "second"},
                    {"event", "received"},
                    {"request", request_to_json(*request)},
                    {"reissue_of", failed},
                    {"pdf", pdf.string()}});
    journal.append({{"id", "second"}, {"event", "issued"}, {"pdf", pdf.string()}});
    // Read after both lines are appended, so the comparison below shows that the resumed program
    // added nothing of its own, not even a "received" line.
    const std::string before = kestrune::testing::read_file(journal.file());

    first.signal(SIGCONT);
    const ProgramResult refused = first.wait();
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_THAT(refused.err, HasSubstr("already issued again as 20260106-001"));
    EXPECT_TRUE(refused.out.empty());
    EXPECT_EQ(kestrune::testing::read_file(journal.file()), before);
    const std::vector<BookEntry> book =
        read_receipt_book(user.receipts(), [](const std::string&) {});
    // Two entries, not three: the second program's receipt and the failed request it repeats,
    // which now names 20260106-001 as its replacement.
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[1].id, failed);
    EXPECT_EQ(book[1].replacement_number, "20260106-001");
}

}  // namespace
}  // namespace kestrune::receipt
