// The receipt program under the conditions an installed program meets: no locale, kills and
// stop signals at every step of a receipt, several programs at once, TMPDIR watched. Real
// processes (build/bin/kestrune-receipt), a real office, real signals; each step is reached
// deterministically with KESTRUNE_PAUSE_AT (platform/pause_points.h), never with a guessed delay.
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/pending_file.h"
#include "common/testing/saved_seller.h"
#include "host/receipt/journal.h"
#include "host/receipt/receipt_files.h"
#include "host/receipt/request_json.h"
#include "host/receipt/tests/receipt_test_support.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::BackgroundProgram;
using kestrune::testing::folder_listing;
using kestrune::testing::ProgramResult;
using kestrune::testing::read_file;
using kestrune::testing::ScratchFolder;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A user of the program: configuration, drive C: and TMPDIR in a scratch folder, and a request
// file for the sample receipt.
class User {
  public:
    User() {
        kestrune::testing::write_saved_seller(home_ / "config");
        fs::create_directories(home_ / "tmp");
        std::ofstream(request()) << request_to_json(testing::sample_request()).dump(2);
    }

    fs::path request() const { return home_ / "request.json"; }
    fs::path receipts() const { return home_ / "c/Kestrune/免用統一發票收據"; }
    fs::path tmp() const { return home_ / "tmp"; }
    fs::path cache() const { return home_ / "cache"; }

    // The program's command line: `env`, then `environment` (words for env(1): "-u", "LANG",
    // "LC_ALL=POSIX", ...), the user's settings, the program and `arguments`.
    std::vector<std::string> command(const std::vector<std::string>& environment,
                                     const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.insert(argv.end(),
                    {"XDG_CONFIG_HOME=" + (home_ / "config").string(),
                     "KESTRUNE_DRIVE_C=" + (home_ / "c").string(), "TMPDIR=" + tmp().string()});
        argv.push_back(std::string(KESTRUNE_BIN_DIR) + "/kestrune-receipt");
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    std::vector<std::string> issue(const std::vector<std::string>& environment = {}) const {
        return command(environment, {"--request", request().string()});
    }

  private:
    ScratchFolder home_{"kestrune-user"};
};

// Every file in `folder` is a complete receipt whose partner is there too, or the journal;
// with `leftovers_allowed`, also a hidden temporary file of a receipt (what a kill leaves for the
// next start to remove).
void expect_only_complete_receipts(const fs::path& folder, bool leftovers_allowed = false) {
    for (const std::string& name : folder_listing(folder)) {
        if (name == Journal::kFileName) {
            continue;
        }
        if (leftovers_allowed && name.starts_with('.')) {
            EXPECT_TRUE(pending_target_name(name)) << "not a temporary file of ours: " << name;
            continue;
        }
        ASSERT_TRUE(is_receipt_file_name(name)) << "a leftover in the receipt folder: " << name;
        const bool pdf = name.ends_with(".pdf");
        const std::string stem = name.substr(0, name.rfind('.'));
        EXPECT_TRUE(fs::exists(folder / (stem + (pdf ? ".docx" : ".pdf"))))
            << name << " stands alone";
        EXPECT_TRUE(read_file(folder / name).starts_with(pdf ? "%PDF-" : "PK")) << name;
    }
}

// The journal's events by request id, in order.
std::map<std::string, std::vector<std::string>> events_by_id(const fs::path& folder) {
    std::map<std::string, std::vector<std::string>> events;
    for (const nlohmann::json& line : testing::journal_lines(folder)) {
        events[line["id"]].push_back(line["event"]);
    }
    return events;
}

// Receipts in the folder, base names without extension.
std::set<std::string> receipt_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const std::string& name : folder_listing(folder)) {
        if (is_receipt_file_name(name)) {
            names.insert(name.substr(0, name.rfind('.')));
        }
    }
    return names;
}

// The environment word that makes the program stop at `step`.
std::string pause_at(const std::string& step) {
    return "KESTRUNE_PAUSE_AT=" + step;
}

// Starts `argv` (told where to pause) and waits until it has stopped there.
BackgroundProgram started_and_stopped(const std::vector<std::string>& argv) {
    BackgroundProgram program(argv);
    if (!program.wait_until_stopped()) {
        const ProgramResult ended = program.wait();
        ADD_FAILURE() << "it ended (status " << ended.status
                      << ") instead of pausing: " << ended.err;
    }
    return program;
}

TEST(ReceiptSurvival, IssuesReceiptsWithoutALocaleOrInTheCLocale) {
    const std::vector<std::vector<std::string>> locales = {
        {"-u", "LANG", "-u", "LC_ALL", "-u", "LC_CTYPE", "-u", "LANGUAGE"},
        {"-u", "LC_ALL", "-u", "LC_CTYPE", "LANG=C"},
        {"LC_ALL=POSIX"},
    };
    for (const std::vector<std::string>& locale : locales) {
        SCOPED_TRACE(::testing::PrintToString(locale));
        const User user;
        const ProgramResult run = kestrune::testing::run_program(user.issue(locale));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(testing::pdf_text(user.receipts() / "20250104-001-王小明.pdf"),
                    HasSubstr("新臺幣貳仟柒佰參拾元整"));
        expect_only_complete_receipts(user.receipts());
        EXPECT_THAT(folder_listing(user.tmp()), IsEmpty());
    }
}

class KilledAtStep : public ::testing::TestWithParam<const char*> {};

TEST_P(KilledAtStep, LeavesOnlyCompleteReceiptsAndTheNextStartGivesItsRequestAnOutcome) {
    const std::string step = GetParam();
    const User user;
    started_and_stopped(user.issue({pause_at(step)})).signal(SIGKILL);
    expect_only_complete_receipts(user.receipts(), /*leftovers_allowed=*/true);

    const ProgramResult next = kestrune::testing::run_program(user.issue());
    ASSERT_EQ(next.status, 0) << next.err;
    expect_only_complete_receipts(user.receipts());
    EXPECT_THAT(folder_listing(user.tmp()), IsEmpty());

    const auto events = events_by_id(user.receipts());
    ASSERT_EQ(events.size(), 2u);
    const std::vector<std::string> killed = events.begin()->second;
    const std::vector<std::string> issued = std::next(events.begin())->second;
    EXPECT_EQ(issued, (std::vector<std::string>{"received", "issued"}));
    if (step == "committed") {
        // Both files had their names: the receipt stands and the journal says so.
        EXPECT_EQ(killed, (std::vector<std::string>{"received", "issued"}));
        EXPECT_EQ(receipt_names(user.receipts()),
                  (std::set<std::string>{"20250104-001-王小明", "20250104-002-王小明"}));
    } else {
        EXPECT_EQ(killed, (std::vector<std::string>{"received", "interrupted"}));
        EXPECT_EQ(receipt_names(user.receipts()), (std::set<std::string>{"20250104-001-王小明"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledAtStep,
                         ::testing::Values("received", "docx", "pdf", "committed"));

TEST(ReceiptSurvival, AStopSignalFinishesTheReceiptInHandThenTheProgramEnds) {
    const struct {
        int signal;
        const char* step;
    } cases[] = {{SIGTERM, "docx"}, {SIGINT, "received"}, {SIGHUP, "pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + c.step);
        const User user;
        BackgroundProgram program = started_and_stopped(user.issue({pause_at(c.step)}));
        program.signal(c.signal);
        program.signal(SIGCONT);
        const ProgramResult run = program.wait();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("20250104-001-王小明.pdf"));
        expect_only_complete_receipts(user.receipts());
        EXPECT_EQ(receipt_names(user.receipts()), (std::set<std::string>{"20250104-001-王小明"}));
        EXPECT_EQ(events_by_id(user.receipts()).begin()->second,
                  (std::vector<std::string>{"received", "issued"}));
    }
}

// With several requests, the receipt in hand is finished and the next one is not begun.
TEST(ReceiptSurvival, AStopSignalEndsARunOfSeveralRequestsAfterTheReceiptInHand) {
    const User user;
    const std::string line = request_to_json(testing::sample_request()).dump() + "\n";
    BackgroundProgram program(user.command({pause_at("pdf")}, {"--requests", "-"}),
                              line + line + line);
    ASSERT_TRUE(program.wait_until_stopped()) << program.wait().err;
    program.signal(SIGTERM);
    program.signal(SIGCONT);
    const ProgramResult run = program.wait();

    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_THAT(run.out, AllOf(HasSubstr("\"line\":1,\"event\":\"issued\""),
                               HasSubstr("20250104-001-王小明.pdf")));
    EXPECT_EQ(receipt_names(user.receipts()), (std::set<std::string>{"20250104-001-王小明"}));
    ASSERT_EQ(events_by_id(user.receipts()).size(), 1u);
    EXPECT_EQ(events_by_id(user.receipts()).begin()->second,
              (std::vector<std::string>{"received", "issued"}));
}

TEST(ReceiptSurvival, AStopSignalClosesTheWindowAsTheOperatorWould) {
    const User user;
    BackgroundProgram program =
        started_and_stopped(user.command({"QT_QPA_PLATFORM=offscreen", pause_at("window")}, {}));
    program.signal(SIGTERM);
    program.signal(SIGCONT);
    const ProgramResult run = program.wait();
    EXPECT_EQ(run.status, 0) << run.err;
}

// One window per configuration: a second start brings the first one's window to the front and
// ends; another configuration keeps a window of its own; a window killed outright does not keep
// the next start out.
TEST(ReceiptSurvival, ASecondStartBringsTheFirstWindowToTheFrontAndEnds) {
    const User user;
    const std::vector<std::string> window = {"QT_QPA_PLATFORM=offscreen"};
    const std::vector<std::string> paused_window = {"QT_QPA_PLATFORM=offscreen",
                                                    pause_at("window")};
    BackgroundProgram first = started_and_stopped(user.command(paused_window, {}));
    first.signal(SIGCONT);

    const ProgramResult second = kestrune::testing::run_program(user.command(window, {}));
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_THAT(second.err, HasSubstr("the receipt window is already open; it was brought to "
                                      "the front"));
    EXPECT_THAT(first.err_so_far(), HasSubstr("a second start asked for the receipt window"));

    {
        const User other_shop;
        started_and_stopped(other_shop.command(paused_window, {})).signal(SIGKILL);
    }
    first.signal(SIGKILL);
    first.wait();
    BackgroundProgram after_kill = started_and_stopped(user.command(paused_window, {}));
    after_kill.signal(SIGTERM);
    after_kill.signal(SIGCONT);
    EXPECT_EQ(after_kill.wait().status, 0);
}

TEST(ReceiptSurvival, FourProgramsStartedTogetherNeverShareARunningNumber) {
    const User user;
    std::vector<BackgroundProgram> programs;
    for (int i = 0; i < 4; ++i) {
        programs.emplace_back(user.issue());
    }
    for (BackgroundProgram& program : programs) {
        const ProgramResult run = program.wait();
        EXPECT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(receipt_names(user.receipts()),
              (std::set<std::string>{"20250104-001-王小明", "20250104-002-王小明",
                                     "20250104-003-王小明", "20250104-004-王小明"}));
    expect_only_complete_receipts(user.receipts());
}

// The program's own office (not the user's office service, which outlives the program and has
// its own tests), killed with it.
TEST(ReceiptSurvival, NoRunLeavesTemporaryFilesEvenWhenItAndItsOfficeAreKilled) {
    const User user;
    const std::string own_cache = "XDG_CACHE_HOME=" + user.cache().string();
    const std::string own_office = "LEAFPRESS_SERVICE=off";
    BackgroundProgram killed =
        started_and_stopped(user.issue({own_cache, own_office, pause_at("pdf")}));
    // The office is killed too, so it cannot clean up after itself: the next start must.
    const pid_t office = kestrune::testing::child_process(killed.pid(), "leafpress-offi");
    ASSERT_GT(office, 0);
    ::kill(office, SIGKILL);
    killed.signal(SIGKILL);
    killed.wait();

    const ProgramResult next = kestrune::testing::run_program(user.issue({own_cache, own_office}));
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_THAT(folder_listing(user.tmp()), IsEmpty());
    const fs::path profiles = user.cache() / "kestrune/leafpress-profile";
    for (const std::string& name : folder_listing(profiles)) {
        EXPECT_FALSE(fs::exists(profiles / name / "work")) << name;
        EXPECT_FALSE(fs::exists(profiles / name / "tmp")) << name;
    }
    expect_only_complete_receipts(user.receipts());
}

}  // namespace
}  // namespace kestrune::receipt
