// The receipt folder's hold and its recovery after a kill, on folders set up as a killed issuer
// leaves them (the real kills are in receipt_survival_test.cpp).
#include "host/receipt/receipt_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/test_support.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::read_file;
using kestrune::testing::ScratchFolder;
using kestrune::testing::write_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

// The journal's entries in order (damaged lines skipped).
std::vector<Json> entries_of(const fs::path& folder) {
    // The second callback receives the reader's complaints about damaged lines and drops them, so
    // a caller that cares about warnings must collect them through recover().
    std::vector<Json> entries;
    Journal(folder).read([&](Json&& entry) { entries.push_back(std::move(entry)); },
                         [](const std::string&) {});
    return entries;
}

// Both paths are built from the folder given here, so a test can journal a request whose files lie
// outside the receipt folder, as the entry "x" below does. No file is created: each test writes
// just those that the killed issuer had finished.
Json received(const std::string& id, const fs::path& folder, const std::string& base) {
    return {{"id", id},
            {"event", "received"},
            {"request", {{"買受人", "王小明"}}},
            {"docx", (folder / (base + ".docx")).string()},
            {"pdf", (folder / (base + ".pdf")).string()}};
}

// The ReceiptFolder is a temporary, so its hold on the folder ends with that statement and a test
// can recover the same folder a second time without waiting for itself.
std::vector<std::string> recover(const fs::path& folder) {
    std::vector<std::string> warnings;
    ReceiptFolder(folder).recover([&](const std::string& message) { warnings.push_back(message); });
    return warnings;
}

TEST(ReceiptFolderRecovery, GivesEveryRequestWithoutAnOutcomeTheOneItHad) {
    ScratchFolder temp;
    const fs::path folder = temp.path();
    const Journal journal(folder);
    // a: issued before the kill; b: failed; c: killed before its files were written;
    // d: killed between its two renames; e: killed after both renames, before "issued".
    journal.append(received("a", folder, "20250104-001-甲"));
    write_file(folder / "20250104-001-甲.docx", "docx");
    write_file(folder / "20250104-001-甲.pdf", "pdf");
    journal.append({{"id", "a"}, {"event", "issued"}});
    journal.append(received("b", folder, "20250104-002-乙"));
    journal.append({{"id", "b"}, {"event", "failed"}, {"reason", "template missing"}});
    // b, c and d share the number 002 and differ only in the last character of their base names,
    // so recovery has to go by the whole path in each entry, not by the number.
    journal.append(received("c", folder, "20250104-002-丙"));
    journal.append(received("d", folder, "20250104-002-丁"));
    write_file(folder / "20250104-002-丁.docx", "complete, but its PDF never got its name");
    journal.append(received("e", folder, "20250104-003-戊"));
    write_file(folder / "20250104-003-戊.docx", "docx");
    write_file(folder / "20250104-003-戊.pdf", "pdf");

    EXPECT_TRUE(recover(folder).empty());

    const std::vector<Json> entries = entries_of(folder);
    // Seven entries were appended above: two for a, two for b, and one each for c, d and e.
    // Recovery adds one outcome for each of the three requests that had none, which makes ten.
    ASSERT_EQ(entries.size(), 10u);
    // The added outcomes start at index 7 and follow the order in which the requests were
    // received: c, d, e.
    const auto added = [&](std::size_t i) { return entries[7 + i]; };
    EXPECT_EQ(added(0)["id"], "c");
    EXPECT_EQ(added(0)["event"], "interrupted");
    EXPECT_EQ(added(1)["id"], "d");
    EXPECT_EQ(added(1)["event"], "interrupted");
    EXPECT_EQ(added(2)["id"], "e");
    EXPECT_EQ(added(2)["event"], "issued");
    // The mark tells an outcome worked out from the files on disk from one the issuer wrote
    // itself, such as a's.
    EXPECT_EQ(added(2)["recovered"], true);
    EXPECT_EQ(added(2)["pdf"], (folder / "20250104-003-戊.pdf").string());
    // The .docx of d is gone: a receipt counts as issued only with both files, so the lone half is
    // removed. The complete pairs of a and e stay.
    EXPECT_THAT(temp.names(),
                ElementsAre("20250104-001-甲.docx", "20250104-001-甲.pdf", "20250104-003-戊.docx",
                            "20250104-003-戊.pdf", "receipt-journal.jsonl"));

    // Done once, it has nothing more to do.
    recover(folder);
    EXPECT_EQ(entries_of(folder).size(), 10u);
}

TEST(ReceiptFolderRecovery, RemovesTheTemporaryFilesOfReceiptsAndNothingElse) {
    ScratchFolder temp;
    // The first two names are a dot, the receipt file's name, sixteen hex digits and ".tmp". The
    // last two wrap such a name once more in the same pattern, with a second leading dot and a
    // second set of digits, and must be recognised as well.
    const std::vector<std::string> leftovers = {
        ".20250104-001-王小明.docx.0123456789abcdef.tmp",
        ".20250104-001-王小明.pdf.fedcba9876543210.tmp",
        "..20250104-001-王小明.pdf.fedcba9876543210.tmp.00000000deadbeef.tmp",
        "..20250104-001-王小明.docx.0123456789abcdef.tmp.0000000000000001.tmp",
    };
    // Each name misses one part of the pattern: the first is not a receipt's name, the second has
    // no hex digits, the third has no leading dot, and the last is an ordinary file.
    const std::vector<std::string> kept = {
        ".notes.txt.0123456789abcdef.tmp",  // someone else's file in the folder
        ".20250104-001-王小明.pdf.tmp",     // not a name we give
        "20250104-001-王小明.pdf.0123456789abcdef.tmp",
        "notes.txt",
    };
    for (const std::string& name : leftovers) {
        // The files are all empty and no journal entry mentions them, so the name alone decides
        // which ones go.
        write_file(temp / name, "");
    }
    for (const std::string& name : kept) {
        write_file(temp / name, "");
    }
    EXPECT_TRUE(recover(temp.path()).empty());
    for (const std::string& name : leftovers) {
        EXPECT_FALSE(fs::exists(temp / name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(fs::exists(temp / name)) << name;
    }
}

TEST(ReceiptFolderRecovery, ReadsPastATornLineAndRemovesOnlyFilesOfThisFolder) {
    ScratchFolder temp;
    const fs::path folder = temp / "收據";
    fs::create_directories(folder);
    write_file(temp / "20250104-001-外.docx", "not in the receipt folder");
    Journal journal(folder);
    // The entry lies in this folder's journal, but its paths point to the parent folder, where the
    // .docx written above does exist.
    Json outside = received("x", temp.path(), "20250104-001-外");
    journal.append(outside);
    // A kill cut an append short: the line has no end, and the next line starts after it.
    std::string text = read_file(journal.file());
    text += R"({"time":"2025-01-04T10:00:00+0800","id":"y","event":"rece)";
    write_file(journal.file(), text);
    journal.append(received("z", folder, "20250104-001-乙"));

    const std::vector<std::string> warnings = recover(folder);
    // Only the torn line is worth a warning. The request x with its file outside the folder is
    // closed without one.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("line 2 of the journal"));
    const std::vector<Json> entries = entries_of(folder);
    // Two entries can be read, x and z, and each gets an "interrupted". The torn line of y has no
    // readable request, so nothing is added for it.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1]["id"], "z");
    EXPECT_EQ(entries[2]["id"], "x");
    EXPECT_EQ(entries[2]["event"], "interrupted");
    EXPECT_EQ(entries[3]["id"], "z");
    EXPECT_EQ(entries[3]["event"], "interrupted");
    EXPECT_TRUE(fs::exists(temp / "20250104-001-外.docx"));  // named, but not ours to remove
}

TEST(ReceiptFolder, IsHeldByOneIssuerAtATime) {
    ScratchFolder temp;
    // Atomic because the second thread writes it while this one reads it.
    std::atomic<bool> second_held = false;
    // Declared outside the block so that it outlives the first hold: joining while the first is
    // still held would wait forever.
    std::thread second;
    {
        const ReceiptFolder first(temp / "收據");
        // Taking hold creates the missing folder and its journal file.
        EXPECT_TRUE(fs::exists(temp / "收據" / Journal::kFileName));
        second = std::thread([&] {
            // The constructor blocks here until the first ReceiptFolder is destroyed at the end of
            // the block, so the flag is set only after that.
            const ReceiptFolder folder(temp / "收據");
            second_held = true;
        });
        // Gives the second thread time to reach its constructor and, if the folder were not held,
        // to set the flag.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(second_held);  // it waits for the first to let go
    }
    second.join();
    EXPECT_TRUE(second_held);
}

TEST(ReceiptFolder, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
    ScratchFolder temp;
    write_file(temp / "a-file", "");
    try {
        // "a-file" is a regular file, so no folder can be created below it. The constructor must
        // throw a std::system_error, and the line after it is reached only if it does not.
        ReceiptFolder folder(temp / "a-file" / "收據");
        FAIL() << "held a folder inside a file";
    } catch (const std::system_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("a-file/收據"));
    }
}

}  // namespace
}  // namespace kestrune::receipt
