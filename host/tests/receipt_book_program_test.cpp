// The book and printing through the program itself: --export without a window, --book opening
// on a folder with receipts, and real receipts printed on issue by a real print server
// (print/tests/private_cups.h), from a request or from the window's session, also when the printer
// is stopped; and a real receipt issued again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>
#include <fstream>

#include "host/book/receipt_book.h"
#include "host/desktop/window_receipts.h"
#include "host/print/tests/book_journal.h"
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
using testing::PrivateCups;
using Rows = std::vector<std::vector<std::string>>;

// A user: configuration and drive C: in a scratch folder, settings written as given.
class BookUser {
  public:
    explicit BookUser(const std::string& settings = "") {
        if (!settings.empty()) {
            fs::create_directories(home_ / "config/kestrune");
            std::ofstream(home_ / "config/kestrune/receipt-window.ini") << settings;
        }
        std::ofstream(request()) << request_to_json(testing::sample_request()).dump(2);
    }

    fs::path home() const { return home_.path(); }
    fs::path request() const { return home_ / "request.json"; }
    fs::path receipts() const { return home_ / "c/Kestrune/免用統一發票收據"; }

    std::vector<std::string> command(const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment = {}) const {
        // env(1) takes its options ("-u NAME") before any assignment.
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), environment.begin(), environment.end());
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

TEST(ReceiptBookProgram, ExportsAMonthAsCsvWithoutAWindow) {
    const BookUser user;
    testing::journal_receipt_lines(user.receipts(), "山河文具行", "2025-12-31", 100, 1);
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
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][2], "海角書局");
    EXPECT_EQ(rows[1][0], "2026-01-31");
    EXPECT_EQ(rows[2][5], "開立失敗");
    EXPECT_THAT(
        rows[3],
        ElementsAre("2026-01-01", "20260101-001", "山河文具行, 台北店", "24536806", "2730",
                    "已開立", (user.receipts() / "20260101-001-山河文具行, 台北店.pdf").string()));
    EXPECT_THAT(rows[4], ElementsAre("合計", "", "", "", "2800", "已開立 2 張", ""));

    // Without a range: everything.
    ASSERT_EQ(user.run({"--export", "--out", csv.string()}).status, 0);
    EXPECT_EQ(testing::csv_rows(csv).size(), 7u);
}

// The seller changed the output folder: the export lists both folders' receipts; a move of the
// old folder's receipts cut short right after it began is finished by the program's next start.
TEST(ReceiptBookProgram, ExportsEveryFolderOfTheBookAndTheNextStartFinishesAMove) {
    const BookUser user;
    const fs::path ini = user.home() / "config/kestrune/receipt-window.ini";
    const fs::path new_folder = user.home() / "新收據";
    SettingsValues values;
    values.seller.name = "老店";
    values.output_folder = new_folder.string();
    save_settings_values(ini, values);
    ASSERT_TRUE(remember_known_folder(ini, user.receipts(), [](const std::string&) {}));
    testing::journal_receipt_lines(user.receipts(), "舊客", "2026-01-02", 100, 1);
    testing::journal_receipt_lines(new_folder, "新客", "2026-01-03", 200, 1);
    const fs::path csv = user.home() / "全部.csv";
    const auto exported = [&] {
        const ProgramResult run = user.run({"--export", "--out", csv.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return testing::csv_rows(csv);
    };

    Rows rows = exported();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][2], "新客");
    EXPECT_EQ(rows[2][2], "舊客");
    EXPECT_EQ(rows[2][6], (user.receipts() / "20260102-001-舊客.pdf").string());
    EXPECT_EQ(rows[3][4], "300");

    std::ofstream(new_folder / kMoveLogName)
        << nlohmann::json{{"from", user.receipts().string()}}.dump() << "\n";
    rows = exported();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2][6], (new_folder / "20260102-001-舊客.pdf").string());
    EXPECT_FALSE(fs::exists(new_folder / kMoveLogName));
    EXPECT_EQ(fs::file_size(Journal(user.receipts()).file()), 0u);
}

TEST(ReceiptBookProgram, RefusesExportArgumentsItCannotUseAndWritesNothing) {
    const BookUser user;
    struct Refusal {
        std::vector<std::string> arguments;
        const char* says;
    };
    const fs::path csv = user.home() / "out.csv";
    const std::vector<Refusal> refusals = {
        {{"--export"}, "needs --out"},
        {{"--export", "--from", "2026-02-30", "--out", csv.string()},
         "\"2026-02-30\" is not a date"},
        {{"--export", "--to", "1/31", "--out", csv.string()}, "is not a date"},
        {{"--export", "--out"}, "--out needs a value"},
        {{"--export", "--since", "2026-01-01", "--out", csv.string()}, "does not take \"--since\""},
        {{"--book", "extra"}, "usage"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.says);
        const ProgramResult run = user.run(refusal.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(refusal.says));
        EXPECT_THAT(run.err, HasSubstr("usage:"));
    }
    EXPECT_FALSE(fs::exists(csv));
    // A file that cannot be written: status 1, nothing left behind.
    const ProgramResult unwritable =
        user.run({"--export", "--out", (user.home() / "沒有/out.csv").string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_THAT(unwritable.err, HasSubstr("out.csv"));
}

TEST(ReceiptBookProgram, OpensTheBookOnAFolderWithReceipts) {
    const BookUser user;
    testing::journal_receipt_lines(user.receipts(), "山河文具行", "2026-01-05", 100, 1);
    BackgroundProgram book(
        user.command({"--book"}, {"QT_QPA_PLATFORM=offscreen", "KESTRUNE_PAUSE_AT=book"}));
    ASSERT_TRUE(book.wait_until_stopped()) << book.wait().err;
    EXPECT_THAT(book.err_so_far(), HasSubstr("paused at book"));
    book.signal(SIGTERM);
    book.signal(SIGCONT);
    const ProgramResult run = book.wait();
    EXPECT_EQ(run.status, 0) << run.err;

    const ProgramResult no_display =
        user.run({"--book"}, {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"});
    EXPECT_EQ(no_display.status, 1);
    EXPECT_THAT(no_display.err, HasSubstr("the receipt book needs a desktop"));
}

TEST(ReceiptBookProgram, PrintsEachReceiptOnIssueAndJournalsIt) {
    const PrivateCups& cups = testing::private_cups();
    const BookUser user(std::string("[print]\nafter_issue=true\nprinter=") + PrivateCups::kPrinter +
                        "\n");
    const ProgramResult run =
        user.run({"--request", user.request().string()}, {cups.environment()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(cups.wait_for_print(PrivateCups::kPrinter), HasSubstr("王小明"));
    const std::vector<nlohmann::json> lines = testing::journal_lines(user.receipts());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["event"], "issued");
    EXPECT_EQ(lines[2]["event"], "printed");
    EXPECT_EQ(lines[2]["id"], lines[1]["id"]);
    EXPECT_EQ(lines[2]["printer"], PrivateCups::kPrinter);
}

// The window's receipts take the same path: the settings as saved (賣方設定's 列印) say print.
TEST(ReceiptBookProgram, AWindowSessionsReceiptIsPrintedOnIssue) {
    const PrivateCups& cups = testing::private_cups();
    cups.clear_printed();
    ScratchFolder temp;
    const fs::path ini = temp / "config/receipt-window.ini";
    SettingsValues values;
    values.seller.name = "好日子雜貨店";
    values.output_folder = (temp / "收據").string();
    values.print = {true, PrivateCups::kPrinter};
    save_settings_values(ini, values);
    int argc = 1;
    char name[] = "receipt_issue_tests";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);  // the notifier's bus connection needs one
    ReceiptNotifier notifier([](const std::string&) {}, [](const fs::path&) {});
    WindowReceipts receipts(
        ini, fs::path(KESTRUNE_SOURCE_DIR) / "host/resources", [](const std::string&) {}, notifier);
    receipts.issue(testing::sample_request());
    EXPECT_THAT(cups.wait_for_print(PrivateCups::kPrinter), HasSubstr("王小明"));
    const std::vector<nlohmann::json> lines = testing::journal_lines(temp / "收據");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["event"], "issued");
    EXPECT_EQ(lines[2]["event"], "printed");
}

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
    EXPECT_THAT(lines[2]["reason"].get<std::string>(), HasSubstr("\"stopped\" is stopped"));
    const std::vector<BookEntry> book =
        read_receipt_book(user.receipts(), [](const std::string&) {});
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].outcome, Outcome::print_failed);
    EXPECT_EQ(book[0].number, "20250104-001");
    EXPECT_FALSE(fs::exists(cups.printed_file("stopped")));
}

TEST(ReceiptBookProgram, IssuingAgainGivesANewNumberAndNamesTheRequestItRepeats) {
    ScratchFolder temp;
    const fs::path out = temp / "收據";
    // A request that failed (its template was missing) and was fixed since.
    ReceiptSettings broken = testing::settings_for(out);
    broken.template_path = temp / "不見了.docx";
    EXPECT_THROW(ReceiptIssuer(broken, [](const std::string&) {}).issue(testing::sample_request()),
                 ReceiptFailure);
    ReceiptIssuer issuer(testing::settings_for(out), [](const std::string&) {});
    issuer.issue(testing::sample_request());  // 001 goes to another receipt meanwhile

    std::vector<BookEntry> book = read_receipt_book(out, [](const std::string&) {});
    ASSERT_EQ(book.size(), 2u);
    const std::string failed = book[1].id;
    ASSERT_EQ(book[1].outcome, Outcome::failed);
    const std::optional<channels::ReceiptRequest> request =
        journalled_request(out, failed, [](const std::string&) {});
    ASSERT_TRUE(request.has_value());
    const IssuedReceipt again = issuer.issue(*request, failed);
    EXPECT_EQ(again.pdf, out / "20250104-002-王小明.pdf");

    book = read_receipt_book(out, [](const std::string&) {});
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book[0].id, again.id);
    EXPECT_EQ(book[0].reissue_of, failed);
    EXPECT_EQ(book[0].number, "20250104-002");
    EXPECT_EQ(book[2].reissued_as, again.id);
}

}  // namespace
}  // namespace kestrune::receipt
