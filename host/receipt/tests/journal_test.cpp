/*
 * Appends entries to a journal in a scratch folder and checks what lands on disk, either by
 * parsing the raw lines or through the journal's own read, which hands good entries to one
 * callback and problems to another. Journal objects given the same folder share one file. A
 * journal that cannot be written is expected to throw std::system_error, while damage found in
 * reading costs a warning and not the rest of the file.
 */
#include "host/receipt/journal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "common/testing/test_support.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;

std::vector<nlohmann::ordered_json> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<nlohmann::ordered_json> lines;
    // Parses each line on its own: a blank or half-written line throws here and fails the test, so
    // the result also proves that no entry spans two lines.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::ordered_json::parse(line));
    }
    return lines;
}

TEST(Journal, AppendsOneJsonObjectPerLineWithTheTimeFirst) {
    ScratchFolder temp;
    const Journal journal(temp / "新資料夾");
    journal.append({{"id", "a"}, {"event", "received"}, {"request", {{"買受人", "王小明"}}}});
    journal.append({{"id", "a"}, {"event", "failed"}, {"reason", "line one\nline two"}});
    // A second object on the same folder must add to the file, not start it over; the count of
    // three below depends on it.
    Journal(temp / "新資料夾").append({{"id", "b"}, {"event", "received"}});

    const std::vector<nlohmann::ordered_json> lines = lines_of(journal.file());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].begin().key(), "time");
    // The clock's value varies, so the length stands in for the form: 24 characters, with seconds
    // and a numeric zone offset.
    EXPECT_EQ(lines[0]["time"].get<std::string>().size(),
              std::string("2025-01-04T10:30:15+0800").size());
    EXPECT_EQ(lines[0]["request"]["買受人"], "王小明");
    // The line feed has to be escaped on disk. Written raw, it would split this entry and lines_of
    // would throw.
    EXPECT_EQ(lines[1]["reason"], "line one\nline two");
    EXPECT_EQ(lines[2]["id"], "b");
    EXPECT_EQ(journal.file(), temp / "新資料夾" / "receipt-journal.jsonl");
}

TEST(Journal, KeepsALineWhoseTextIsNotUtf8) {
    ScratchFolder temp;
    const Journal journal(temp.path());
    journal.append({{"id", "c"}, {"reason", std::string("bad \xff byte")}});
    const std::vector<nlohmann::ordered_json> lines = lines_of(journal.file());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["reason"], "bad \uFFFD byte");
}

TEST(Journal, ReportsAJournalThatCannotBeWritten) {
    ScratchFolder temp;
    std::ofstream(temp / "a-file") << "";
    EXPECT_THROW(Journal(temp / "a-file").append({{"id", "d"}}), std::system_error);
}

TEST(Journal, RefusesAJournalThatIsASymbolicLinkAndWritesNothingThroughIt) {
    ScratchFolder temp;
    const Journal journal(temp.path());
    const fs::path elsewhere = temp / "elsewhere.txt";
    { std::ofstream(elsewhere) << "untouched\n"; }
    fs::create_symlink(elsewhere, journal.file());
    try {
        journal.append({{"id", "a"}, {"event", "received"}, {"request", {{"買受人", "王小明"}}}});
        FAIL() << "a journal that is a link was written";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("is a symbolic link"), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find(journal.file().string()), std::string::npos);
    }
    std::ifstream in(elsewhere);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "untouched\n");
    // The refusal must leave the link in place, neither removing it nor putting a journal there
    // instead.
    EXPECT_TRUE(fs::is_symlink(journal.file()));
}

TEST(Journal, EndsATornLineBeforeAppendingSoOnlyThatLineIsLost) {
    ScratchFolder temp;
    const Journal journal(temp.path());
    journal.append({{"id", "a"}, {"event", "received"}});
    {
        // A kill in the middle of an append: the line has no end.
        std::ofstream torn(journal.file(), std::ios::app | std::ios::binary);
        torn << R"({"time":"2025-01-04T10:30:15+0800","id":"b","eve)";
    }
    journal.append({{"id", "c"}, {"event", "received"}});
    journal.append({{"id", "c"}, {"event", "issued"}});

    std::vector<std::string> ids;
    std::vector<std::string> warnings;
    journal.read([&](nlohmann::ordered_json&& entry) { ids.push_back(entry["id"]); },
                 [&](const std::string& message) { warnings.push_back(message); });
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "c"}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("line 2 of the journal"), std::string::npos) << warnings[0];
}

TEST(Journal, ReadsNothingFromAMissingJournalAndSkipsBlankAndForeignLines) {
    ScratchFolder temp;
    const Journal journal(temp.path());
    std::size_t visited = 0;
    std::vector<std::string> warnings;
    const auto count = [&](nlohmann::ordered_json&&) { ++visited; };
    const auto note = [&](const std::string& message) { warnings.push_back(message); };
    journal.read(count, note);
    EXPECT_EQ(visited, 0u);

    // The counters carry over from the read of the missing file, so the totals below also show
    // that it gave no warning.
    std::ofstream(journal.file()) << "\n   \n[1,2]\n\"text\"\n{\"id\":\"a\"}\n\xff\xfe\n";
    journal.read(count, note);
    EXPECT_EQ(visited, 1u);
    EXPECT_EQ(warnings.size(), 3u);  // the array, the text and the bytes; blank lines are fine
}

TEST(RequestId, IsNewEachTime) {
    EXPECT_NE(new_request_id(), new_request_id());
}

}  // namespace
}  // namespace kestrune::receipt
