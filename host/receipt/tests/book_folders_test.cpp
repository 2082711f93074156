// One book across output folders: the known folders in the settings file, the book's folders, and
// running numbers that stay unique across them.
#include "host/receipt/book_folders.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <string>
#include <vector>

#include "common/testing/test_support.h"
#include "host/receipt/journal.h"
#include "host/receipt/receipt_files.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using kestrune::testing::write_file;

// Receipt numbers of this day begin with 20261217, the prefix in the expected numbers below.
constexpr std::chrono::year_month_day kDay{std::chrono::year{2026}, std::chrono::December,
                                           std::chrono::day{17}};

// The fixture only names its paths and creates none of the book's folders. Each test makes those
// it needs, because a folder that does not exist is itself one of the cases.
class BookFoldersTest : public ::testing::Test {
  protected:
    // A warning fails the test, so each load also proves that the file reads without complaint.
    ReceiptSettings load() {
        return load_settings(ini_, scratch_ / "resources",
                             [](const std::string& w) { ADD_FAILURE() << w; });
    }
    void remember(const fs::path& folder) {
        EXPECT_TRUE(
            remember_known_folder(ini_, folder, [](const std::string& w) { ADD_FAILURE() << w; }));
    }

    // Has to stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    ScratchFolder scratch_;
    fs::path ini_ = scratch_ / "config/receipt-window.ini";
    fs::path old_ = scratch_ / "舊收據";
    fs::path new_ = scratch_ / "新收據";
};

TEST_F(BookFoldersTest, AFileWithoutTheListReadsAsBeforeAndTheListGrowsOnceAFolder) {
    fs::create_directories(ini_.parent_path());
    write_file(ini_, "[seller]\nname=我的店\n[output]\nfolder=/srv/收據\n");
    EXPECT_TRUE(load().known_folders.empty());

    remember(old_);
    remember(new_);
    // A folder already listed must still be reported as success, which remember() expects, and
    // must not move: the list stays old_, new_.
    remember(old_);
    remember(fs::path(old_.string() + "/"));  // the same folder spelled with a separator
    const ReceiptSettings settings = load();
    EXPECT_EQ(settings.known_folders, (std::vector<fs::path>{old_, new_}));
    // Growing the list rewrites the settings file, and the keys that were there before have to
    // survive that.
    EXPECT_EQ(settings.seller.name, "我的店");
    EXPECT_EQ(settings.output_folder, fs::path("/srv/收據"));
}

TEST_F(BookFoldersTest, TheCurrentFolderComesFirstThenTheKnownOnesThatExist) {
    fs::create_directories(old_);
    ReceiptSettings settings;
    settings.output_folder = new_;  // not made yet: still the book's first folder
    // Only old_ should be added from these: new_ repeats the current folder, the third was never
    // created, and the last is old_ again with a separator at its end.
    settings.known_folders = {old_, new_, scratch_ / "拔掉的隨身碟", fs::path(old_.string() + "/")};
    EXPECT_EQ(book_folders(settings), (std::vector<fs::path>{new_, old_}));
}

// What the other folders hold, and the number the new folder's next receipt of kDay takes.
TEST_F(BookFoldersTest, TheNextNumberOfADayFollowsEveryFolderOfTheBook) {
    struct Case {
        const char* what;
        std::vector<std::string> old_files;    // files in the old folder
        std::vector<std::string> old_journal;  // receipt files only its journal names
        std::vector<std::string> new_files;    // files in the new folder
        const char* expected;
    };
    const Case cases[] = {
        {"nothing anywhere", {}, {}, {}, "20261217-001"},
        {"the old folder has -001 and -002",
         {"20261217-001-山河文具行.pdf", "20261217-002-海角書局.docx"},
         {},
         {},
         "20261217-003"},
        {"a receipt being issued in the old folder is only in its journal",
         {},
         {"20261217-004-海角書局.pdf"},
         {"20261217-001.pdf"},
         "20261217-005"},
        {"the new folder is ahead", {"20261217-002.pdf"}, {}, {"20261217-007.pdf"}, "20261217-008"},
        {"other days do not count",
         {"20261216-009.pdf", "20261218-003.pdf"},
         {"20261216-010.pdf"},
         {},
         "20261217-001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from two empty folders; files or a journal left by the case before
        // would raise the number.
        fs::remove_all(old_);
        fs::remove_all(new_);
        fs::create_directories(old_);
        fs::create_directories(new_);
        for (const std::string& name : c.old_files) {
            write_file(old_ / name, "receipt");
        }
        for (const std::string& name : c.old_journal) {
            // Writes a "received" line but no file, so the path in the journal is all that tells
            // of the number. In the third case 004 is taken only this way, and the next is 005
            // although the new folder's own files end at 001.
            Journal(old_).append({{"id", "20261217T093000-1-1"},
                                  {"event", "received"},
                                  {"pdf", (old_ / name).string()}});
        }
        for (const std::string& name : c.new_files) {
            write_file(new_ / name, "receipt");
        }
        // The list also names the new folder itself and one that does not exist; neither may upset
        // the count or make the call throw.
        const ReceiptFiles next =
            next_receipt_files(new_, kDay, U"王小明", {new_, old_, scratch_ / "不存在"});
        EXPECT_EQ(next.number, c.expected);
        // The count spans the folders, but the new receipt still goes into the folder asked for.
        EXPECT_EQ(next.folder, new_);
    }
}

// Numbering has to fail here rather than pass over the folder: a number used there could otherwise
// be given out a second time.
TEST_F(BookFoldersTest, AnOtherFolderThatCannotBeReadStopsTheNumbering) {
    fs::create_directories(old_);
    fs::create_directories(new_);
    // A directory in the journal's place cannot be read as a file even by root, whom removed
    // permissions would not stop.
    fs::create_directories(Journal(old_).file());  // a folder where the journal should be
    try {
        next_receipt_files(new_, kDay, U"王小明", {old_});
        FAIL() << "numbered without reading the old folder's journal";
    } catch (const std::system_error& failure) {
        // The message has to name the folder, since the caller passed several and needs to know
        // which one failed.
        EXPECT_NE(std::string(failure.what()).find(old_.string()), std::string::npos)
            << failure.what();
    }
}

}  // namespace
}  // namespace kestrune::receipt
