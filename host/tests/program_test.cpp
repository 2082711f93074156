// The program itself, build/bin/kestrune-receipt, without a window: --request FILE.json, several
// request files, and JSON lines on standard input (--requests -), its progress line on a
// pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/testing/program_wrappers.h"
#include "common/testing/saved_seller.h"
#include "host/receipt/request_json.h"
#include "host/receipt/tests/receipt_test_support.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using kestrune::testing::ProgramResult;
using kestrune::testing::ScratchFolder;

// A user's home with a seller saved (configuration in config/, drive C: in c/), as the program
// needs it to issue without a window.
struct ShopHome : ScratchFolder {
    ShopHome() { kestrune::testing::write_saved_seller(*this / "config"); }
};

// Runs the program with `arguments` (and `input` on standard input) in an environment of its own:
// configuration and drive C: in `home`.
ProgramResult run_program(const ScratchFolder& home, const std::vector<std::string>& arguments,
                          std::string_view input = {}) {
    std::vector<std::string> argv = {"env", "XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "KESTRUNE_DRIVE_C=" + (home / "c").string(),
                                     std::string(KESTRUNE_BIN_DIR) + "/kestrune-receipt"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return kestrune::testing::run_program(argv, input);
}

// The sample request for `buyer`, as one line of JSON; `change` may spoil it.
std::string request_line(const std::string& buyer,
                         const std::function<void(nlohmann::ordered_json&)>& change = {}) {
    channels::ReceiptRequest request = testing::sample_request();
    request.set("買受人", buyer);
    nlohmann::ordered_json json = request_to_json(request);
    if (change) {
        change(json);
    }
    return json.dump();
}

// Standard output's lines as JSON objects.
std::vector<nlohmann::json> outcome_lines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// The journal's events, request by request in the order received ("received issued", ...).
std::vector<std::string> journal_events(const fs::path& folder) {
    std::vector<std::string> ids;
    std::map<std::string, std::string> events;
    for (const nlohmann::json& line : testing::journal_lines(folder)) {
        const std::string id = line["id"];
        if (!events.contains(id)) {
            ids.push_back(id);
        }
        events[id] += (events[id].empty() ? "" : " ") + line["event"].get<std::string>();
    }
    std::vector<std::string> in_order;
    for (const std::string& id : ids) {
        in_order.push_back(events[id]);
    }
    return in_order;
}

// Issues the sample request with --request FILE.json.
ProgramResult issue_sample_request(const ScratchFolder& home) {
    std::ofstream(home / "request.json") << request_to_json(testing::sample_request()).dump(2);
    return run_program(home, {"--request", (home / "request.json").string()});
}

// What --request prints for the sample request, the first receipt in `folder`: its two paths.
std::string sample_receipt_paths(const fs::path& folder) {
    return (folder / "20250104-001-王小明.docx").string() + "\n" +
           (folder / "20250104-001-王小明.pdf").string() + "\n";
}

TEST(Program, IssuesOneReceiptFromAJsonRequestAndPrintsItsPaths) {
    const ShopHome home;
    const ProgramResult run = issue_sample_request(home);
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path folder = home / "c/Kestrune/免用統一發票收據";
    EXPECT_EQ(run.out, sample_receipt_paths(folder));
    const std::string text = testing::pdf_text(folder / "20250104-001-王小明.pdf");
    EXPECT_THAT(text, HasSubstr("新臺幣貳仟柒佰參拾元整"));
    EXPECT_THAT(text, HasSubstr(kestrune::testing::kSavedSellerName));  // the saved seller's
}

// The example request and queue the README shows are the files under docs/examples/, and the
// program issues them as the README says.
TEST(Program, IssuesTheExampleRequestAndQueueOfTheReadme) {
    const fs::path source(KESTRUNE_SOURCE_DIR);
    const std::string readme = kestrune::testing::read_file(source / "README.md");
    const fs::path request = source / "docs/examples/request.json";
    const fs::path queue = source / "docs/examples/requests.jsonl";
    const std::string queue_text = kestrune::testing::read_file(queue);
    EXPECT_THAT(readme, HasSubstr("```json\n" + kestrune::testing::read_file(request) + "```\n"));
    EXPECT_THAT(readme, HasSubstr("```jsonl\n" + queue_text + "```\n"));
    EXPECT_THAT(readme, HasSubstr("kestrune-receipt --request docs/examples/request.json\n"));
    EXPECT_THAT(readme,
                HasSubstr("kestrune-receipt --requests - < docs/examples/requests.jsonl\n"));

    const ShopHome home;
    const fs::path folder = home / "c/Kestrune/免用統一發票收據";
    const ProgramResult one = run_program(home, {"--request", request.string()});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, (folder / "20260105-001-王小明.docx").string() + "\n" +
                           (folder / "20260105-001-王小明.pdf").string() + "\n");
    const ProgramResult lines = run_program(home, {"--requests", "-"}, queue_text);
    ASSERT_EQ(lines.status, 0) << lines.err;
    const std::vector<nlohmann::json> outcomes = outcome_lines(lines.out);
    ASSERT_EQ(outcomes.size(), 2u) << lines.out;
    EXPECT_EQ(outcomes[0]["pdf"], (folder / "20260105-002-陳大文.pdf").string());
    EXPECT_EQ(outcomes[1]["pdf"], (folder / "20260105-003-山河文具行.pdf").string());
    EXPECT_THAT(testing::pdf_text(folder / "20260105-003-山河文具行.pdf"), HasSubstr("原子筆"));
}

// Until a seller is saved (a fresh home, or the settings file a first start wrote, its seller
// name empty), every way of issuing without a window is refused before anything is written,
// and the message says how to set the seller up. Voiding issues nothing and is not held back.
TEST(Program, IssuesNothingWithoutWindowUntilASellerIsSaved) {
    const std::string line = request_line("王小明") + "\n";
    const auto ways = [](const fs::path& request) {
        return std::vector<std::vector<std::string>>{
            {"--request", request.string()},
            {"--request", request.string(), request.string()},
            {"--requests", "-"},
            {"--reissue", "20250104-001"}};
    };
    const struct {
        const char* home;
        std::string settings;  // "": no settings file at all
    } homes[] = {
        {"fresh", ""},
        {"first start", "[seller]\nname=\nuniform_number=12345675\n"},
        {"name of spaces only", "[seller]\nname=\"   \"\n"},
    };
    for (const auto& home_case : homes) {
        const ScratchFolder home;
        const fs::path ini = home / "config/kestrune/receipt-window.ini";
        if (!home_case.settings.empty()) {
            fs::create_directories(ini.parent_path());
            kestrune::testing::write_file(ini, home_case.settings);
        }
        kestrune::testing::write_file(home / "request.json", line);
        for (const std::vector<std::string>& arguments : ways(home / "request.json")) {
            SCOPED_TRACE(std::string(home_case.home) + ": " + arguments[0] + " " + arguments[1]);
            const ProgramResult run = run_program(home, arguments, line);
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_THAT(run.err,
                        AllOf(HasSubstr("no seller is set up yet, so no receipt was issued"),
                              HasSubstr("kestrune-receipt --settings"), HasSubstr("seller/name"),
                              HasSubstr(ini.string())));
            EXPECT_FALSE(fs::exists(home / "c")) << "written: " << run.out;
        }
        const ProgramResult voided =
            run_program(home, {"--void", "20250104-001", "--reason", "打錯"});
        EXPECT_EQ(voided.status, 2);
        EXPECT_THAT(voided.err, HasSubstr("no receipt numbered 20250104-001"));
        EXPECT_THAT(voided.err, Not(HasSubstr("no seller")));
    }
}

TEST(Program, RefusesAMalformedRequestNamingTheKey) {
    const ShopHome home;
    std::ofstream(home / "request.json")
        << R"({"版本": "正式版", "買受人": "王小明", "買受人統一編號": "",
              "品名": ["筆"], "數量": [2.5], "單件價格": [10],
              "存檔路徑": "C:/Kestrune/免用統一發票收據/", "顯示免用統一發票章": false,
              "顯示負責人章": false, "顯示日期": true, "年": 2025, "月": 1, "日": 4})";
    const ProgramResult run = run_program(home, {"--request", (home / "request.json").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_THAT(run.err, HasSubstr("\"數量\""));
    EXPECT_FALSE(fs::exists(home / "c/Kestrune"));  // nothing written, not even a journal
}

// One bad line among good ones: every line gets its outcome, the bad ones fail alone.
TEST(Program, IssuesAReceiptPerLineOfStandardInputAndABadLineFailsAlone) {
    const ShopHome home;
    const std::string input =
        request_line("王小明") + "\n" + "not a request\n" + request_line("陳大文") + "\n" +
        request_line("李四",
                     [](auto& json) {
                         json["數量"] = {2.5, 1, 1};
                     }) +
        "\n" + request_line("張三", [](auto& json) { json["存檔路徑"] = "C:/../外面/"; }) + "\n" +
        "\n" + request_line("林美") + "\n";

    const ProgramResult run = run_program(home, {"--requests", "-"}, input);

    EXPECT_EQ(run.status, 1) << run.err;
    const fs::path folder = home / "c/Kestrune/免用統一發票收據";
    const std::vector<nlohmann::json> lines = outcome_lines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;  // the blank line is no request
    const struct {
        int line;
        const char* event;
        const char* detail;  // the PDF's name, or a part of the reason
    } expected[] = {
        {1, "issued", "20250104-001-王小明.pdf"},
        {2, "refused", "not valid JSON"},
        {3, "issued", "20250104-002-陳大文.pdf"},
        {4, "refused", "\"數量\""},
        {5, "failed", "存檔路徑"},
        {7, "issued", "20250104-003-林美.pdf"},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].dump());
        EXPECT_EQ(lines[i]["line"], expected[i].line);
        EXPECT_EQ(lines[i]["event"], expected[i].event);
        const std::string detail = lines[i]["event"] == "issued"
                                       ? lines[i]["pdf"].get<std::string>()
                                       : lines[i]["reason"].get<std::string>();
        EXPECT_THAT(detail, HasSubstr(expected[i].detail));
    }
    EXPECT_EQ(lines[0]["pdf"], (folder / "20250104-001-王小明.pdf").string());
    EXPECT_THAT(testing::pdf_text(folder / "20250104-002-陳大文.pdf"), HasSubstr("陳大文"));
    EXPECT_THAT(testing::receipt_files(folder),
                ElementsAre("20250104-001-王小明.docx", "20250104-001-王小明.pdf",
                            "20250104-002-陳大文.docx", "20250104-002-陳大文.pdf",
                            "20250104-003-林美.docx", "20250104-003-林美.pdf"));
    // The requests that were read are journalled, the failed one too; the refused are not.
    EXPECT_THAT(journal_events(folder), ElementsAre("received issued", "received issued",
                                                    "received failed", "received issued"));
    EXPECT_THAT(run.err, AllOf(HasSubstr("malformed request on line 2"),
                               HasSubstr("on line 5: the receipt was not issued")));
}

// A request without items is refused as a malformed one (nothing written, exit status 2) unless
// it says "allow_empty": true.
TEST(Program, RefusesARequestWithoutItemsUnlessItAllowsThem) {
    const ShopHome home;
    const auto empty = [](auto& json) {
        json["品名"] = nlohmann::json::array();
        json["數量"] = nlohmann::json::array();
        json["單件價格"] = nlohmann::json::array();
    };
    std::ofstream(home / "空的.json") << request_line("王小明", empty);
    const ProgramResult run = run_program(home, {"--request", (home / "空的.json").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_THAT(run.err, AllOf(HasSubstr("\"品名\": the request has no items"),
                               HasSubstr("\"allow_empty\": true")));
    EXPECT_FALSE(fs::exists(home / "c/Kestrune"));  // nothing written, not even a journal
}

// Lines without items, allowed or not, and a figure too long to print: each has its outcome.
TEST(Program, EmptyAndUnprintableRequestsAmongLinesOfStandardInput) {
    const ShopHome home;
    const auto empty = [](auto& json) {
        json["品名"] = nlohmann::json::array();
        json["數量"] = nlohmann::json::array();
        json["單件價格"] = nlohmann::json::array();
    };
    const auto allowed = [&](bool flag) {
        return [&empty, flag](auto& json) {
            empty(json);
            json["allow_empty"] = flag;
        };
    };
    const std::string input = request_line("空白", empty) + "\n" +
                              request_line("零元", allowed(true)) + "\n" +
                              request_line("不准", allowed(false)) + "\n" +
                              request_line("字串",
                                           [&](auto& json) {
                                               empty(json);
                                               json["allow_empty"] = "true";
                                           }) +
                              "\n" +
                              request_line("太長",
                                           [](auto& json) {
                                               json["單件價格"] = {10, 25, std::string(21, '9')};
                                           }) +
                              "\n";

    const ProgramResult run = run_program(home, {"--requests", "-"}, input);

    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<nlohmann::json> lines = outcome_lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0]["event"], "refused");
    EXPECT_THAT(lines[0]["reason"].get<std::string>(), HasSubstr("no items"));
    EXPECT_EQ(lines[1]["event"], "issued");
    EXPECT_EQ(lines[2]["event"], "refused");
    EXPECT_EQ(lines[3]["event"], "refused");
    EXPECT_THAT(lines[3]["reason"].get<std::string>(), HasSubstr("\"allow_empty\""));
    EXPECT_EQ(lines[4]["event"], "failed");
    EXPECT_THAT(lines[4]["reason"].get<std::string>(),
                AllOf(HasSubstr("the unit price of line 3"), HasSubstr("does not fit")));
    const fs::path folder = home / "c/Kestrune/免用統一發票收據";
    EXPECT_THAT(testing::pdf_text(folder / "20250104-001-零元.pdf"), HasSubstr("新臺幣零元整"));
    // Only the allowed empty receipt has files; the unprintable one is journalled.
    EXPECT_THAT(testing::receipt_files(folder),
                ElementsAre("20250104-001-零元.docx", "20250104-001-零元.pdf"));
    EXPECT_THAT(journal_events(folder), ElementsAre("received issued", "received failed"));
}

TEST(Program, IssuesAReceiptPerRequestFile) {
    const ShopHome home;
    std::ofstream(home / "甲.json") << request_line("王小明");
    std::ofstream(home / "乙.json") << request_line("陳大文");
    const std::vector<std::string> files = {
        (home / "甲.json").string(), (home / "沒有.json").string(), (home / "乙.json").string()};

    const ProgramResult run = run_program(home, {"--request", files[0], files[1], files[2]});

    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<nlohmann::json> lines = outcome_lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(lines[i]["request"], files[i]);
    }
    EXPECT_EQ(lines[0]["event"], "issued");
    EXPECT_EQ(lines[1]["event"], "refused");
    EXPECT_EQ(lines[1]["reason"], "cannot read the file");
    EXPECT_EQ(lines[2]["event"], "issued");
    EXPECT_THAT(lines[2]["pdf"].get<std::string>(), HasSubstr("20250104-002-陳大文.pdf"));
}

TEST(Program, RefusesUnknownArguments) {
    const ShopHome home;
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{"--frobnicate"}, "kestrune-receipt: unknown option --frobnicate\n"},
        {{"frobnicate"}, "kestrune-receipt: unexpected argument \"frobnicate\"\n"},
        {{"--"}, "kestrune-receipt: \"--\" ends options, but none came before it\n"},
        {{"--request", "a.json", "--pdf"}, "kestrune-receipt: unknown option --pdf\n"},
        {{"--request"}, "kestrune-receipt: --request needs a FILE\n"},
        {{"--request", "--"}, "kestrune-receipt: --request needs a FILE\n"},
        {{"--request", "-", "a.json", "-"}, "reads standard input (-) once at most"},
        {{"--requests"}, "kestrune-receipt: --requests needs -\n"},
        {{"--requests", "file.jsonl"}, "--requests reads standard input only"},
        {{"--reissue", "20261217-003", "20261217-004"}, "unexpected argument \"20261217-004\""},
        {{"--settings", "--", "x"}, "unexpected argument \"x\""},
        {{"--version", "x"}, "kestrune-receipt: \"--version\" takes no further argument\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const ProgramResult run = run_program(home, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(c.says));
        EXPECT_THAT(run.err, HasSubstr("usage: kestrune-receipt"));
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(home / "c/Kestrune"));
}

// "-" is the request on standard input; after "--" a request file may be named like an option.
TEST(Program, ReadsADashAsStandardInputAndTakesAFileNamedLikeAnOptionAfterTheEnd) {
    const ShopHome home;
    const std::string request = request_to_json(testing::sample_request()).dump();
    const ProgramResult one = run_program(home, {"--request", "-"}, request);
    ASSERT_EQ(one.status, 0) << one.err;
    const fs::path folder = home / "c/Kestrune/免用統一發票收據";
    EXPECT_EQ(one.out, sample_receipt_paths(folder));

    std::ofstream(home / "--陳大文.json") << request_line("陳大文");
    const ProgramResult both = kestrune::testing::run_program(
        kestrune::testing::in_folder(
            home.path(), {"env", "XDG_CONFIG_HOME=" + (home / "config").string(),
                          "KESTRUNE_DRIVE_C=" + (home / "c").string(),
                          std::string(KESTRUNE_BIN_DIR) + "/kestrune-receipt", "--request", "-",
                          "--", "--陳大文.json"}),
        request_line("林美華"));
    ASSERT_EQ(both.status, 0) << both.err;
    const std::vector<nlohmann::json> lines = outcome_lines(both.out);
    ASSERT_EQ(lines.size(), 2u) << both.out;
    EXPECT_EQ(lines[0]["request"], "-");
    EXPECT_THAT(lines[0]["pdf"].get<std::string>(), HasSubstr("20250104-002-林美華.pdf"));
    EXPECT_EQ(lines[1]["request"], "--陳大文.json");
    EXPECT_THAT(lines[1]["pdf"].get<std::string>(), HasSubstr("20250104-003-陳大文.pdf"));
}

// Standard output carries the receipt's paths alone: what the Docweave engine tells (here, a
// seal file that is no picture) goes to the log, which writes standard error.
TEST(Program, TheEnginesMessagesGoToTheLogNotStandardOutput) {
    const ShopHome home;
    std::ofstream(home / "負責人章.png") << "this is not a picture";
    kestrune::testing::write_saved_seller(
        home / "config", "[stamps]\nowner_seal=" + (home / "負責人章.png").string() + "\n");
    const ProgramResult run = issue_sample_request(home);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, sample_receipt_paths(home / "c/Kestrune/免用統一發票收據"));
    EXPECT_THAT(run.err, HasSubstr("kestrune-receipt: execute_set設定照片錯誤 --> "));
}

// A warning reaches the log file as well as stderr: a program started from the menu has no
// terminal. (A stamp setting naming no file is warned of when the settings are read.)
TEST(Program, WarningsReachTheLogFileAndStandardError) {
    const ShopHome home;
    kestrune::testing::write_saved_seller(
        home / "config", "[stamps]\nexempt_stamp=" + (home / "沒有的章.png").string() + "\n");
    const ProgramResult run = kestrune::testing::run_program(
        {"env", "XDG_CONFIG_HOME=" + (home / "config").string(),
         "KESTRUNE_DRIVE_C=" + (home / "c").string(), "KESTRUNE_LOG_DIR=" + (home / "log").string(),
         std::string(KESTRUNE_BIN_DIR) + "/kestrune-receipt", "--export", "--out",
         (home / "book.csv").string()},
        {});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string warning = "kestrune-receipt: ";
    EXPECT_THAT(run.err, AllOf(HasSubstr(warning), HasSubstr("沒有的章.png")));
    std::ifstream file(home / "log/kestrune.log");
    std::stringstream log;
    log << file.rdbuf();
    EXPECT_THAT(log.str(),
                AllOf(HasSubstr("] [warning] kestrune-receipt: "), HasSubstr("沒有的章.png")))
        << log.str();
}

// What a run of `--requests -` showed on the terminal on its stderr, and what it wrote on stdout.
struct TerminalRun {
    int status = -1;
    std::string out;
    std::string terminal;  // the bytes as the terminal received them
};

// Runs the program in `home` with `--requests -` and `input` on standard input, standard error on
// a pseudo-terminal (forkpty) whose TERM is `term`, and standard output to a file.
TerminalRun run_requests_on_terminal(const ScratchFolder& home, const std::string& input,
                                     const std::string& term) {
    const std::string in = (home / "terminal-in").string();
    const std::string out = (home / "terminal-out").string();
    kestrune::testing::write_file(in, input);
    // Everything the child needs is made before the fork: after it, only calls that are safe in
    // a child of a threaded process.
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "TERM=" + term,
                                     "XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "KESTRUNE_DRIVE_C=" + (home / "c").string(),
                                     std::string(KESTRUNE_BIN_DIR) + "/kestrune-receipt",
                                     "--requests",
                                     "-"};
    std::vector<char*> words;
    for (std::string& word : argv) {
        words.push_back(word.data());
    }
    words.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        throw std::runtime_error(std::string("forkpty failed: ") + std::strerror(errno));
    }
    if (pid == 0) {
        const int input_file = ::open(in.c_str(), O_RDONLY);
        const int output_file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input_file < 0 || output_file < 0 || ::dup2(input_file, STDIN_FILENO) < 0 ||
            ::dup2(output_file, STDOUT_FILENO) < 0) {
            ::_exit(127);
        }
        ::execv(words[0], words.data());
        ::_exit(127);
    }
    // Read until the program has ended and the terminal has nothing more: a helper it started may
    // hold the terminal open longer, so its end is not waited for.
    TerminalRun run;
    int status = 0;
    bool ended = false;
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, ended ? 0 : 100) > 0 && (ready.revents & POLLIN) != 0) {
            char chunk[4096];
            const ssize_t got = ::read(terminal, chunk, sizeof chunk);
            if (got > 0) {
                run.terminal.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
        }
        if (ended) {
            break;
        }
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    ::close(terminal);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = kestrune::testing::read_file(out);
    return run;
}

// The progress lines drawn on the terminal, in order, without control sequences or the spaces
// that cleared an earlier one.
std::vector<std::string> progress_lines(const std::string& terminal) {
    std::vector<std::string> lines;
    std::string text = terminal;
    for (std::size_t at; (at = text.find("\033[K")) != std::string::npos;) {
        text.erase(at, 3);
    }
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, '\r');) {
        for (std::istringstream pieces(piece); std::getline(pieces, piece, '\n');) {
            piece.erase(piece.find_last_not_of(' ') + 1);
            if (piece.find(" requests done") != std::string::npos) {
                lines.push_back(piece);
            }
        }
    }
    return lines;
}

// The progress line counts the outcome it follows, whatever came before; under TERM=dumb the
// terminal gets no control sequence.
TEST(Program, TheProgressLineOnATerminalCountsEachOutcomeAsItComes) {
    const std::string good = request_line("王小明") + "\n";
    const std::string bad = "not a request\n";
    const struct {
        const char* runs;
        std::string input;
        std::vector<std::string> drawn;
    } cases[] = {
        {"all good",
         good + good,
         {"kestrune-receipt: 1 requests done", "kestrune-receipt: 2 requests done"}},
        {"good, bad, good",
         good + bad + good,
         {"kestrune-receipt: 1 requests done", "kestrune-receipt: 2 requests done, 1 not issued",
          "kestrune-receipt: 3 requests done, 1 not issued"}},
        {"all bad",
         bad + bad,
         {"kestrune-receipt: 1 requests done, 1 not issued",
          "kestrune-receipt: 2 requests done, 2 not issued"}},
    };
    for (const std::string term : {"xterm-256color", "dumb"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(term + ", " + c.runs);
            const ShopHome home;
            const TerminalRun run = run_requests_on_terminal(home, c.input, term);
            EXPECT_EQ(run.status, c.runs == std::string("all good") ? 0 : 1) << run.terminal;
            EXPECT_EQ(outcome_lines(run.out).size(), c.drawn.size()) << run.out;
            EXPECT_EQ(progress_lines(run.terminal), c.drawn) << run.terminal;
            if (term == "dumb") {
                EXPECT_EQ(run.terminal.find('\033'), std::string::npos) << run.terminal;
            } else {
                EXPECT_THAT(run.terminal, HasSubstr("\r\033[K"));
            }
        }
    }
}

}  // namespace
}  // namespace kestrune::receipt
