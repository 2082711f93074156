// The program itself, build/bin/kestrune-receipt, without a window: --request FILE.json.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/request_json.h"
#include "host/tests/receipt_test_support.h"
#include "host/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using kestrune::testing::ProgramResult;
using kestrune::testing::ScratchFolder;

// Runs the program with `arguments` in an environment of its own: configuration and drive C:
// in `home`.
ProgramResult run_program(const ScratchFolder& home, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"env", "XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "KESTRUNE_DRIVE_C=" + (home / "c").string(),
                                     std::string(KESTRUNE_BIN_DIR) + "/kestrune-receipt"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return kestrune::testing::run_program(argv);
}

TEST(Program, IssuesOneReceiptFromAJsonRequestAndPrintsItsPaths) {
    ScratchFolder home;
    std::ofstream(home / "request.json") << request_to_json(testing::sample_request()).dump(2);
    const ProgramResult run = run_program(home, {"--request", (home / "request.json").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path folder = home / "c/Kestrune/免用統一發票收據";
    EXPECT_EQ(run.out, (folder / "20250104-001-王小明.docx").string() + "\n" +
                           (folder / "20250104-001-王小明.pdf").string() + "\n");
    EXPECT_THAT(testing::pdf_text(folder / "20250104-001-王小明.pdf"),
                HasSubstr("新臺幣貳仟柒佰參拾元整"));
    // The first start writes the settings file for the user to edit.
    EXPECT_TRUE(fs::exists(home / "config/kestrune/receipt-window.ini"));
}

TEST(Program, RefusesAMalformedRequestNamingTheKey) {
    ScratchFolder home;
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

TEST(Program, RefusesUnknownArguments) {
    ScratchFolder home;
    const ProgramResult run = run_program(home, {"--frobnicate"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("usage"));
}

}  // namespace
}  // namespace kestrune::receipt
