// Moving the receipts of one output folder into another: every receipt ends in exactly one folder
// and one journal, none is overwritten, and a move killed half-way is finished by the next start.
#include "host/receipt/folder_move.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/testing/test_support.h"
#include "host/receipt/journal.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::read_file;
using kestrune::testing::ScratchFolder;
using kestrune::testing::write_file;
using Json = nlohmann::ordered_json;

std::vector<Json> entries_of(const fs::path& folder) {
    std::vector<Json> entries;
    Journal(folder).read([&](Json&& entry) { entries.push_back(std::move(entry)); },
                         [](const std::string& w) { ADD_FAILURE() << w; });
    return entries;
}

const Warn kQuiet = [](const std::string&) {};

class FolderMoveTest : public ::testing::Test {
  protected:
    FolderMoveTest() { set_up(scratch_.path()); }

    // In `root`: an old folder with two issued receipts and a failed request between them, as an
    // issuer journals them, and an empty new folder.
    void set_up(const fs::path& root) {
        old_ = root / "舊收據";
        new_ = root / "新收據";
        bases_.clear();
        fs::create_directories(old_);
        issued("20261217T090000-1-1", "20261217-001-山河文具行", "2026-12-17T09:00:00+0800");
        Journal(old_).append({{"time", "2026-12-17T09:10:00+0800"},
                              {"id", "20261217T091000-1-2"},
                              {"event", "received"},
                              {"request", {{"買受人", "失敗的"}}},
                              {"docx", (old_ / "20261217-002-失敗的.docx").string()},
                              {"pdf", (old_ / "20261217-002-失敗的.pdf").string()}});
        Journal(old_).append({{"time", "2026-12-17T09:10:01+0800"},
                              {"id", "20261217T091000-1-2"},
                              {"event", "failed"},
                              {"reason", "the office stopped"}});
        issued("20261217T092000-1-3", "20261217-002-海角書局", "2026-12-17T09:20:00+0800");
        fs::create_directories(new_);
    }

    void issued(const std::string& id, const std::string& base, const std::string& time) {
        const std::string docx = (old_ / (base + ".docx")).string();
        const std::string pdf = (old_ / (base + ".pdf")).string();
        write_file(docx, "docx of " + base);
        write_file(pdf, "pdf of " + base);
        Journal(old_).append({{"time", time},
                              {"id", id},
                              {"event", "received"},
                              {"request", {{"買受人", base}}},
                              {"docx", docx},
                              {"pdf", pdf}});
        Journal(old_).append(
            {{"time", time}, {"id", id}, {"event", "issued"}, {"docx", docx}, {"pdf", pdf}});
        bases_.push_back(base);
    }

    // Every receipt's two files are in exactly one folder, with their own bytes.
    void expect_each_receipt_in_one_folder() {
        for (const std::string& base : bases_) {
            for (const char* extension : {".docx", ".pdf"}) {
                const fs::path in_old = old_ / (base + extension);
                const fs::path in_new = new_ / (base + extension);
                EXPECT_NE(fs::exists(in_old), fs::exists(in_new)) << base << extension;
                const fs::path there = fs::exists(in_old) ? in_old : in_new;
                EXPECT_EQ(
                    read_file(there),
                    std::string(extension == std::string(".pdf") ? "pdf of " : "docx of ") + base);
            }
        }
    }

    // The lines of each request id over both journals.
    std::map<std::string, std::vector<Json>> lines_by_id() {
        std::map<std::string, std::vector<Json>> lines;
        for (const fs::path& folder : {old_, new_}) {
            for (Json& entry : entries_of(folder)) {
                lines[entry["id"].get<std::string>()].push_back(std::move(entry));
            }
        }
        return lines;
    }

    // After a whole move: everything in the new folder, each journal line once, paths and times
    // as they should be, the old journal empty and no move log left.
    void expect_all_moved() {
        expect_each_receipt_in_one_folder();
        for (const std::string& base : bases_) {
            EXPECT_TRUE(fs::exists(new_ / (base + ".pdf"))) << base;
        }
        const auto lines = lines_by_id();
        ASSERT_EQ(lines.size(), 3u);
        for (const auto& [id, entries] : lines) {
            EXPECT_EQ(entries.size(), 2u) << id;
        }
        EXPECT_TRUE(entries_of(old_).empty());
        const std::vector<Json> moved = entries_of(new_);
        ASSERT_EQ(moved.size(), 6u);
        EXPECT_EQ(moved[0]["time"], "2026-12-17T09:00:00+0800");
        EXPECT_EQ(moved[1]["pdf"], (new_ / "20261217-001-山河文具行.pdf").string());
        EXPECT_EQ(moved[3]["reason"], "the office stopped");
        EXPECT_EQ(moved[2]["pdf"], (new_ / "20261217-002-失敗的.pdf").string());
        EXPECT_FALSE(fs::exists(new_ / kMoveLogName));
    }

    ScratchFolder scratch_;
    fs::path old_;
    fs::path new_;
    std::vector<std::string> bases_;
};

TEST_F(FolderMoveTest, EveryReceiptAndItsJournalLinesMove) {
    const FolderMove moved = move_receipt_folder(old_, new_, kQuiet);
    EXPECT_EQ(moved.moved, 3u);
    EXPECT_TRUE(moved.refused.empty());
    expect_all_moved();
    EXPECT_FALSE(finish_folder_move(new_, kQuiet));
}

TEST_F(FolderMoveTest, AReceiptWhoseNameIsTakenStaysWhereItIs) {
    write_file(new_ / "20261217-002-海角書局.pdf", "another receipt");
    std::vector<std::string> warnings;
    const FolderMove moved =
        move_receipt_folder(old_, new_, [&](const std::string& w) { warnings.push_back(w); });

    EXPECT_EQ(moved.moved, 2u);
    EXPECT_EQ(moved.refused, std::vector<fs::path>{new_ / "20261217-002-海角書局.pdf"});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("already exists"), std::string::npos) << warnings[0];
    EXPECT_EQ(read_file(new_ / "20261217-002-海角書局.pdf"), "another receipt");
    EXPECT_EQ(read_file(old_ / "20261217-002-海角書局.pdf"), "pdf of 20261217-002-海角書局");
    EXPECT_TRUE(fs::exists(old_ / "20261217-002-海角書局.docx"));
    EXPECT_FALSE(fs::exists(new_ / "20261217-002-海角書局.docx"));
    const std::vector<Json> stayed = entries_of(old_);
    ASSERT_EQ(stayed.size(), 2u);
    EXPECT_EQ(stayed[0]["id"], "20261217T092000-1-3");
    EXPECT_EQ(stayed[0]["pdf"], (old_ / "20261217-002-海角書局.pdf").string());
    EXPECT_EQ(entries_of(new_).size(), 4u);
    EXPECT_FALSE(fs::exists(new_ / kMoveLogName));
}

// The move runs in a child process that stops itself at a pause point and is killed there.
TEST_F(FolderMoveTest, AMoveKilledHalfWayLosesNothingAndTheNextStartFinishesIt) {
    for (const char* step : {"move files", "move journal"}) {
        SCOPED_TRACE(step);
        set_up(scratch_ / step);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("KESTRUNE_PAUSE_AT", step, 1);
            try {
                move_receipt_folder(old_, new_, kQuiet);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the move ended before " << step;
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        // Half-way: the first receipt in the new folder, the others still in the old one, each
        // journal line in one journal or about to be, and the log telling where to go on.
        expect_each_receipt_in_one_folder();
        EXPECT_TRUE(fs::exists(new_ / "20261217-001-山河文具行.pdf"));
        EXPECT_TRUE(fs::exists(old_ / "20261217-002-海角書局.pdf"));
        EXPECT_TRUE(fs::exists(new_ / kMoveLogName));

        const std::optional<FolderMove> finished = finish_folder_move(new_, kQuiet);
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->moved, 3u);
        expect_all_moved();
    }
}

TEST_F(FolderMoveTest, MovingIntoTheSameFolderIsRefused) {
    EXPECT_THROW(move_receipt_folder(old_, fs::path(old_.string() + "/"), kQuiet),
                 std::invalid_argument);
    EXPECT_EQ(entries_of(old_).size(), 6u);
}

}  // namespace
}  // namespace kestrune::receipt
