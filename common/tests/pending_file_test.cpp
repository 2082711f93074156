/*
 * Checks files that are written under a temporary name beside their target and take the target's
 * name at commit. Each test works in its own ScratchFolder and compares the folder's full listing,
 * so a left-over temporary file fails it. The tests follow a file through commit, roll-back,
 * refusal of an existing target and a commit of several files at once, then check how temporary
 * names are recognised.
 */
#include "common/pending_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "common/testing/test_support.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

// The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits, so
// the result can be compared with a plain 0600. `status` starts zeroed, so a failed stat gives 0
// and not a random value.
mode_t permission_bits(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    return status.st_mode & 07777;
}

TEST(PendingFile, ReplaceFileSwapsTheWholeFileAndKeepsItsPermissionBits) {
    ScratchFolder folder;
    write_file(folder / "a.docx", "old");
    ::chmod((folder / "a.docx").c_str(), 0600);
    replace_file(folder / "a.docx", "new contents");
    EXPECT_EQ(read_file(folder / "a.docx"), "new contents");
    EXPECT_EQ(permission_bits(folder / "a.docx"), 0600u);
    EXPECT_THAT(folder.names(), ElementsAre("a.docx"));
}

TEST(PendingFile, IsInvisibleUnderTheTargetNameUntilCommittedAndGoneWhenNot) {
    ScratchFolder folder;
    {
        // The braces around this end the object's life without a commit, so the listing after them
        // shows what the destructor leaves.
        PendingFile file(folder / "收據.pdf");
        file.write("%PDF-");
        // The temporary file has to be in the target's folder because a rename works only within
        // one file system.
        EXPECT_EQ(file.path().parent_path(), folder.path());
        EXPECT_EQ(pending_target_name(file.path().filename().string()), "收據.pdf");
        EXPECT_FALSE(fs::exists(folder / "收據.pdf"));
    }
    EXPECT_TRUE(folder.names().empty());  // rolled back: not even the temporary file
}

TEST(PendingFile, CommitsWhatAnotherWriterRenamedOverItsPath) {
    ScratchFolder folder;
    PendingFile file(folder / "out.pdf");
    write_file(folder / "written-elsewhere", "the converter's bytes");
    // The rename puts a different file at path(), while the object's descriptor still refers to
    // the one it created. The commit must therefore go by the path: going by the descriptor would
    // publish an empty file.
    fs::rename(folder / "written-elsewhere", file.path());
    file.commit();
    EXPECT_EQ(read_file(folder / "out.pdf"), "the converter's bytes");
    EXPECT_THAT(folder.names(), ElementsAre("out.pdf"));
}

// Whoever may write in the folder may swap the temporary file for a link while a writer works:
// the commit fails, nothing is written through the link, and the target never becomes one.
TEST(PendingFile, ATemporaryFileSwappedForALinkIsNeverCommitted) {
    ScratchFolder folder;
    write_file(folder / "other.pdf", "another customer's receipt");
    // Both ways of committing have to notice the link, so each gets a PendingFile of its own for
    // the same target.
    for (const Existing existing : {Existing::replace, Existing::refuse}) {
        PendingFile file(folder / "out.pdf");
        file.write("%PDF-");
        fs::remove(file.path());
        fs::create_symlink(folder / "other.pdf", file.path());
        try {
            file.commit(existing);
            ADD_FAILURE() << "a link was committed";
        } catch (const std::system_error& error) {
            EXPECT_THAT(error.what(),
                        HasSubstr("the temporary file was replaced by a symbolic link"));
        }
        EXPECT_EQ(read_file(folder / "other.pdf"), "another customer's receipt");
        // `file` is still alive here, so it is the failed commit that removed the link, not the
        // destructor. The next pass thus starts with other.pdf alone.
        EXPECT_THAT(folder.names(), ElementsAre("other.pdf"));
    }
}

TEST(PendingFile, WritesThroughTheDescriptorItWasCreatedWith) {
    ScratchFolder folder;
    PendingFile file(folder / "out.pdf");
    ASSERT_GE(file.descriptor(), 0);
    ASSERT_EQ(::write(file.descriptor(), "%PDF-", 5), 5);
    file.commit();
    EXPECT_EQ(read_file(folder / "out.pdf"), "%PDF-");
    // The commit gives up the descriptor, and -1 tells a caller that it can no longer be written
    // through.
    EXPECT_EQ(file.descriptor(), -1);
}

TEST(PendingFile, RefusingAnExistingTargetLeavesItAndRemovesTheTemporaryFile) {
    ScratchFolder folder;
    write_file(folder / "001.pdf", "someone else's receipt");
    PendingFile file(folder / "001.pdf");
    file.write("ours");
    try {
        file.commit(Existing::refuse);
        FAIL() << "the commit replaced an existing file";
    } catch (const std::system_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("001.pdf"));
        EXPECT_THAT(error.what(), HasSubstr("exists already"));
    }
    EXPECT_EQ(read_file(folder / "001.pdf"), "someone else's receipt");
    // Checked while `file` still exists: a refused commit removes its temporary file at once and
    // does not leave that to the destructor.
    EXPECT_THAT(folder.names(), ElementsAre("001.pdf"));
}

TEST(PendingFile, CommitAllTakesEveryNameOrNone) {
    ScratchFolder folder;
    write_file(folder / "r.pdf", "taken");
    PendingFile docx(folder / "r.docx");
    PendingFile pdf(folder / "r.pdf");
    docx.write("docx");
    pdf.write("pdf");
    // The order matters to the test: r.docx is free and comes first, r.pdf is taken and comes
    // second. The failure on the second name has to undo the first.
    EXPECT_THROW(PendingFile::commit_all({&docx, &pdf}, Existing::refuse), std::system_error);
    EXPECT_THAT(folder.names(), ElementsAre("r.pdf"));  // r.docx was taken back

    // New objects and new names, since r.pdf is still taken and the earlier pair has already lost
    // its temporary files.
    PendingFile docx2(folder / "s.docx");
    PendingFile pdf2(folder / "s.pdf");
    docx2.write("docx");
    pdf2.write("pdf");
    PendingFile::commit_all({&docx2, &pdf2}, Existing::refuse);
    EXPECT_THAT(folder.names(), ElementsAre("r.pdf", "s.docx", "s.pdf"));
}

TEST(PendingFile, AMissingFolderIsAnErrorNamingTheTarget) {
    ScratchFolder folder;
    try {
        // The temporary file would go into the missing folder too, so the failure comes when it is
        // created, before any target is touched. The message must still name the file the caller
        // asked for.
        replace_file(folder / "missing" / "a.docx", "x");
        FAIL() << "saved into a folder that does not exist";
    } catch (const std::system_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("missing/a.docx"));
        EXPECT_THAT(error.what(), HasSubstr("temporary file"));
    }
    EXPECT_TRUE(folder.names().empty());
}

// The accepted form is a dot, the target's name, a dot, sixteen lowercase hexadecimal digits and
// ".tmp". Only the last such ending is taken off, so a target that itself looks like a temporary
// name comes back whole, as in the third row. Near misses give nothing, so that files of other
// programs are not mistaken for left-overs.
TEST(PendingFile, RecognisesOnlyItsOwnTemporaryNames) {
    const struct {
        std::string name;
        std::optional<std::string> target;
    } cases[] = {
        {".a.docx.3f9c0a7d12e4b6f8.tmp", "a.docx"},
        {".20250104-003-王小明.pdf.0000000000000000.tmp", "20250104-003-王小明.pdf"},
        {"..a.pdf.0123456789abcdef.tmp.fedcba9876543210.tmp", ".a.pdf.0123456789abcdef.tmp"},
        {"a.docx.3f9c0a7d12e4b6f8.tmp", std::nullopt},   // not hidden
        {".a.docx.3f9c0a7d12e4b6f.tmp", std::nullopt},   // 15 digits
        {".a.docx.3F9C0A7D12E4B6F8.tmp", std::nullopt},  // capitals
        {".a.docx.3f9c0a7d12e4b6fg.tmp", std::nullopt},  // not hexadecimal
        {"..3f9c0a7d12e4b6f8.tmp", std::nullopt},        // no name
        {".a.docx.3f9c0a7d12e4b6f8.tmp~", std::nullopt},
        {".~lock.a.docx#", std::nullopt},
        {"receipt-journal.jsonl", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pending_target_name(c.name), c.target) << c.name;
    }
}

}  // namespace
}  // namespace kestrune
