// Saving is all or nothing: the target is replaced whole or left as it was, and no temporary
// file stays behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "Docweave/package/error.h"
#include "Docweave/package/package.h"
#include "zip_fixture.h"

namespace docweave {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
namespace fs = std::filesystem;

// The template lies in dir_ while the tests save into its "out" subfolder, so a listing of that
// subfolder shows just the old target and whatever a save put there.
class PackageSave : public testing::Test {
  protected:
    void SetUp() override {
        // Changing a part first makes the package differ from its template, so a test can tell
        // that the edit reached the saved file.
        package_.write_part("word/document.xml", "<w:document>new</w:document>");
        fs::create_directory(folder_);
        // Plain text, not a zip: Package::open can succeed on this path only after a save has
        // replaced it.
        fixture::write_file(target_, "the old receipt");
    }

    // Members are initialised in declaration order: dir_ must come before package_ and folder_,
    // and folder_ before target_.
    fixture::ScratchFolder dir_;
    Package package_ = [this] {
        fixture::make_zip(dir_ / "template.docx", fixture::sample_docx_parts());
        return Package::open(dir_ / "template.docx");
    }();
    fs::path folder_ = dir_ / "out";
    fs::path target_ = folder_ / "receipt.docx";
};

TEST_F(PackageSave, ReplacesTheTargetAndLeavesNothingElse) {
    package_.save(target_);
    EXPECT_EQ(Package::open(target_).read_part("word/document.xml"),
              "<w:document>new</w:document>");
    EXPECT_THAT(fixture::folder_listing(folder_), ElementsAre("receipt.docx"));
}

TEST_F(PackageSave, KeepsThePermissionsOfTheReplacedFile) {
    // Mode 0640 differs from the 0644 expected for a new file below, so the two cases cannot pass
    // for the same reason.
    fs::permissions(target_,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    package_.save(target_);
    EXPECT_EQ(fs::status(target_).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // The mask is pinned because it decides a new file's mode: 0666 under mask 022 gives 0644. It
    // belongs to the whole process, hence the restore.
    const mode_t old_mask = umask(022);
    package_.save(folder_ / "new.docx");
    umask(old_mask);
    EXPECT_EQ(fs::status(folder_ / "new.docx").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(PackageSave, UnwritableFolderIsAnErrorAndTheOldTargetStays) {
    // Mode 0711 lets another user pass through to the folder inside.
    fs::permissions(dir_.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Mode 0511 denies writing even to the owner, yet the owner can still list the folder for the
    // check at the end.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                 fs::perms::others_exec);
    // In a child process, so that a root test run can save as an ordinary user (root writes
    // into any folder).
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                // Exit code 2 means the user switch failed, 1 that the save succeeded, 0 that it
                // threw as expected. The group is changed first, since a process that has given up
                // root may no longer change it.
                std::_Exit(2);
            }
            try {
                package_.save(target_);
            } catch (const DocweaveError& error) {
                // EXPECT_EXIT matches its pattern against the child's stderr.
                std::fprintf(stderr, "%s\n", error.what());
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        testing::ExitedWithCode(0), "cannot save \".*receipt.docx\".*Permission denied");
    EXPECT_EQ(fixture::read_file(target_), "the old receipt");
    EXPECT_THAT(fixture::folder_listing(folder_), ElementsAre("receipt.docx"));
}

TEST_F(PackageSave, FailureWhileWritingRemovesTheTemporaryFileAndKeepsTheTarget) {
    // A file-size limit below the package's size makes the write fail part way, as a full disk
    // would.
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // Only the soft limit drops, so an ordinary user can raise it again. The fixture's stored
    // picture alone has 3008 bytes.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Stays empty if nothing is thrown, which fails the checks below. They wait until the limit is
    // lifted, as it applies to every file the process writes.
    std::string message;
    try {
        package_.save(target_);
    } catch (const DocweaveError& error) {
        message = error.what();
    }
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_THAT(message, HasSubstr("cannot save \"" + target_.string() + "\""));
    EXPECT_THAT(message, HasSubstr("cannot write the temporary file"));
    EXPECT_EQ(fixture::read_file(target_), "the old receipt");
    EXPECT_THAT(fixture::folder_listing(folder_), ElementsAre("receipt.docx"));
}

TEST_F(PackageSave, TargetThatIsAFolderOrInAMissingFolderIsAnError) {
    fs::create_directory(folder_ / "sub");
    fixture::write_file(folder_ / "sub" / "kept.txt", "kept");
    // Renaming a file onto a folder fails, and only at the last step, when the temporary file
    // already exists; the listing below shows that it was removed.
    EXPECT_THAT([&] { package_.save(folder_ / "sub"); },
                testing::ThrowsMessage<DocweaveError>(HasSubstr("cannot rename")));
    EXPECT_EQ(fixture::read_file(folder_ / "sub" / "kept.txt"), "kept");
    EXPECT_THAT(fixture::folder_listing(folder_), ElementsAre("receipt.docx", "sub"));

    // Here the save fails at its first step, because the temporary file goes into the target's own
    // folder.
    EXPECT_THAT([&] { package_.save(folder_ / "absent" / "a.docx"); },
                testing::ThrowsMessage<DocweaveError>(
                    HasSubstr("cannot create a temporary file in its folder")));
}

}  // namespace
}  // namespace docweave
