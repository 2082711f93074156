// The receipt window's start through the program itself (build/bin/kestrune-receipt without
// arguments, under the offscreen platform): until the window has been painted, the process holds
// none of the libraries that only issuing, printing, the book or the backup need; they come with
// the parts module once the window is on screen. Whether those parts still work once loaded is
// for the tests of each: printing (receipt_book_program_test.cpp), the first start's receipts
// (desktop/tests/first_start_test.cpp), the command-line verbs (program_test.cpp).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/test_support.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::BackgroundProgram;
using kestrune::testing::ProgramResult;
using kestrune::testing::ScratchFolder;
using ::testing::HasSubstr;
using ::testing::Not;

// The libraries of the parts module, each named by a piece of its file name; none may be in the
// process before the window's first paint.
const char* const kNotBeforeThePaint[] = {
    "kestrune-receipt-parts.so",
    // printing, and what CUPS brings
    "libcups.so",
    "libgnutls.so",
    "libavahi-client.so",
    // the template engine and the office converter; the requests' JSON
    "libDocweave.so",
    "libLeafpress.so",
    "libsimdjson.so",
    // the book's PDFs, workbooks and zips; the backup's archives
    "libqpdf.so",
    "libxlsxwriter.so",
    "libzip.so",
    "libarchive.so",
    // Qt's image format plugins, which Qt's image reader would load to read the window's PNGs
    // (Panekit/picture.h reads them with libpng); the window's .ico icon loads only its own
    "libqgif.so",
    "libqjpeg.so",
    "libjpeg.so",
};

std::string mapped_files(int pid) {
    return kestrune::testing::read_file("/proc/" + std::to_string(pid) + "/maps");
}

TEST(WindowStart, NothingButTheWindowIsLoadedBeforeItsFirstPaint) {
    const ScratchFolder home("kestrune-window-start");
    fs::create_directories(home / "config/kestrune");
    std::ofstream(home / "config/kestrune/receipt-window.ini") << "[seller]\nname=好日子雜貨店\n";
    BackgroundProgram program({"env", "-u", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM=offscreen",
                               "KESTRUNE_PAUSE_AT=painted",
                               "XDG_CONFIG_HOME=" + (home / "config").string(),
                               "KESTRUNE_DRIVE_C=" + (home / "c").string(),
                               std::string(KESTRUNE_BIN_DIR) + "/kestrune-receipt"});
    ASSERT_TRUE(program.wait_until_stopped()) << program.wait().err;
    EXPECT_THAT(program.err_so_far(), HasSubstr("paused at painted"));

    const std::string painted = mapped_files(program.pid());
    EXPECT_THAT(painted, HasSubstr("libGUI.so"));  // the window is there
    for (const char* library : kNotBeforeThePaint) {
        EXPECT_THAT(painted, Not(HasSubstr(library))) << library << " is loaded before the paint";
    }

    // Once the window is on screen, the parts come without anyone asking.
    program.signal(SIGCONT);
    std::string after;
    for (int waited = 0; waited < 60'000; waited += 50) {
        after = mapped_files(program.pid());
        if (after.find("kestrune-receipt-parts.so") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_THAT(after, HasSubstr("kestrune-receipt-parts.so"));
    EXPECT_THAT(after, HasSubstr("libcups.so"));
    program.signal(SIGTERM);
    const ProgramResult run = program.wait();
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace kestrune::receipt
