// The built tool's merge verb on real files: records from JSON lines and CSV, failures that stay
// with their record, output names, a run killed and resumed, the progress line, and PDFs made by
// the real office through the service.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Docweave/merge_names.h"
#include "Docweave/tests/block_fixture.h"
#include "Docweave/tests/docx_fixture.h"
#include "Docweave/tests/fill_fixture.h"

namespace docweave::test {
namespace {

using kestrune::testing::folder_listing;
using kestrune::testing::write_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kTool = std::string(KESTRUNE_BIN_DIR) + "/docweave";

kestrune::testing::ProgramResult run_merge(std::vector<std::string> arguments) {
    // The arguments come in by value, so the tool and its verb can be put in front without
    // touching the caller's vector; some tests use theirs again.
    arguments.insert(arguments.begin(), {kTool, "merge"});
    return kestrune::testing::run_program(arguments);
}

// The letter every merge here fills: one paragraph per placeholder, in this order.
std::filesystem::path write_letter(const ScratchFolder& folder) {
    const auto file = folder / "letter.docx";
    // The order matters: tests compare these three texts by position, and the PDF test checks that
    // they are shown in this order.
    write_paragraph_document(file, {"姓名：【姓名】", "金額：【金額】元", "備註：【備註】"});
    return file;
}

// The outcome lines of a run, by record number; each line must be one JSON object.
std::map<std::size_t, nlohmann::json> outcomes(const std::string& out) {
    // With several jobs the lines may come in another order than the records. Keying by record
    // number gives the callers a fixed order.
    std::map<std::size_t, nlohmann::json> by_record;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // parse throws on anything that is not JSON, an empty line included, so stray output on
        // standard output fails the test.
        auto outcome = nlohmann::json::parse(line);
        const auto record = outcome.at("record").get<std::size_t>();
        // Checked before the assignment below, which would silently replace the first outcome.
        EXPECT_FALSE(by_record.contains(record)) << "record " << record << " reported twice";
        by_record[record] = std::move(outcome);
    }
    return by_record;
}

// The body texts of a saved document, read back by Docweave.
std::vector<std::string> texts_of(const std::filesystem::path& docx) {
    auto document = wordml::WordDocument::open(docx);
    std::vector<std::string> texts;
    for (const auto& paragraph : paragraphs(document)) {
        // Reads the text as it stands with tracked changes accepted.
        texts.push_back(Docweave::Document::get_accepted_text(paragraph));
    }
    return texts;
}

std::string jsonl_record(const std::string& name, const std::string& amount) {
    // Each inner list is made of pairs that start with a string, so the library turns it into an
    // object; json::array keeps the outer list an array, as a queue must be. dump without an
    // indent writes no line breaks and escapes control characters, so a record stays on one line.
    return nlohmann::json::array({{{"old", "【姓名】"}, {"new", name}},
                                  {{"old", "【金額】"}, {"new", amount}},
                                  {{"old", "【備註】"}, {"new", "無"}}})
        .dump();
}

TEST(MergeTool, FillsOneDocumentPerJsonLineNamedByAValue) {
    ScratchFolder folder;
    write_file(folder / "records.jsonl", jsonl_record("王小明", "100") + "\n" +
                                             jsonl_record("李大華", "2,500") + "\n\n" +
                                             jsonl_record("陳美玲", "30") + "\n");
    // The name comes from the value that replaces 【姓名】, so record 1 is written as 王小明.docx.
    const auto result =
        run_merge({write_letter(folder).string(), "--records", (folder / "records.jsonl").string(),
                   "--out-dir", (folder / "out").string(), "--name", "【姓名】"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");  // no terminal: no progress line
    const auto lines = outcomes(result.out);
    // Three outcomes for four lines, under the keys 1, 2 and 4.
    ASSERT_EQ(lines.size(), 3u);
    // The blank third line is no record but keeps the numbering.
    EXPECT_EQ(lines.at(4).at("line"), 4);
    // The path is reported with the output folder just as it was given on the command line.
    EXPECT_EQ(lines.at(4).at("docx"), (folder / "out").string() + "/陳美玲.docx");
    for (const auto& [record, outcome] : lines) {
        EXPECT_EQ(outcome.at("status"), "ok") << outcome.dump();
    }
    // The expected names stand in the byte order of their UTF-8 text, not in record order.
    EXPECT_THAT(folder_listing(folder / "out"),
                ElementsAre("李大華.docx", "王小明.docx", "陳美玲.docx"));
    EXPECT_THAT(texts_of(folder / "out" / "李大華.docx"),
                ElementsAre("姓名：李大華", "金額：2,500元", "備註：無"));
    EXPECT_THAT(texts_of(folder / "out" / "陳美玲.docx"),
                ElementsAre("姓名：陳美玲", "金額：30元", "備註：無"));
}

TEST(MergeTool, FillsFromCsvWithQuotesCommasLineBreaksAndCjk) {
    ScratchFolder folder;
    // A byte-order mark, CRLF line ends, a quoted comma, doubled quotes, a line break in quotes.
    write_file(folder / "records.csv",
               "\xEF\xBB\xBF【姓名】,【金額】,【備註】\r\n"
               "王小明,\"1,200\",\"他說\"\"好\"\"\"\r\n"
               "\r\n"
               "\"Smith, John\",30,\"第一行\n第二行\"\r\n"
               "李大華,0,\r\n");
    const auto result =
        run_merge({write_letter(folder).string(), "--records", (folder / "records.csv").string(),
                   "--out-dir", (folder / "out").string()});
    ASSERT_EQ(result.status, 0) << result.err << result.out;
    const auto lines = outcomes(result.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.at(2).at("line"), 4);  // after the empty line
    EXPECT_EQ(lines.at(3).at("line"), 6);  // after the line break in quotes
    // Without --name the files are named after the record number, padded to four digits.
    EXPECT_THAT(folder_listing(folder / "out"), ElementsAre("0001.docx", "0002.docx", "0003.docx"));
    EXPECT_THAT(texts_of(folder / "out" / "0001.docx"),
                ElementsAre("姓名：王小明", "金額：1,200元", "備註：他說\"好\""));
    const auto second = texts_of(folder / "out" / "0002.docx");
    EXPECT_EQ(second[0], "姓名：Smith, John");
    // Both halves are looked for separately, so the test does not settle how the line break
    // between them is read back.
    EXPECT_THAT(second[2], HasSubstr("第一行"));
    EXPECT_THAT(second[2], HasSubstr("第二行"));
    // An empty last field is a value like the others: the placeholder is removed and only the
    // label stays.
    EXPECT_THAT(texts_of(folder / "out" / "0003.docx"),
                ElementsAre("姓名：李大華", "金額：0元", "備註："));
}

TEST(MergeTool, BadRecordsFailAloneAndTheRestGoOn) {
    ScratchFolder folder;
    // Each pair is a line of the records file and a part of the error it must give, empty for a
    // good line. Every bad line fails for its own reason: broken JSON, an unknown key, and a
    // control character in a value.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {jsonl_record("甲", "1"), ""},
        {"[{\"old\": \"【姓名】\", \"new\": ", "not valid JSON"},
        {"[{\"old\": \"【姓名】\", \"new\": \"乙\", \"font_color\": \"red\"}]", "\"font_color\""},
        {jsonl_record("丙\x01", "3"), "U+0001"},
        {jsonl_record("丁", "4"), ""},
    };
    std::string text;
    for (const auto& line : lines) {
        text += line.first + "\n";
    }
    write_file(folder / "records.jsonl", text);
    const auto result =
        run_merge({write_letter(folder).string(), "--records", (folder / "records.jsonl").string(),
                   "--out-dir", (folder / "out").string(), "--jobs", "2"});
    // One failed record is enough for status 1, although the good ones were written.
    EXPECT_EQ(result.status, 1);
    const auto outcomes_by_record = outcomes(result.out);
    // Checked before the lookups below. A line that is not even JSON must still be reported under
    // its number.
    ASSERT_EQ(outcomes_by_record.size(), lines.size()) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& outcome = outcomes_by_record.at(i + 1);
        if (lines[i].second.empty()) {
            EXPECT_EQ(outcome.at("status"), "ok") << outcome.dump();
        } else {
            EXPECT_EQ(outcome.at("status"), "failed");
            EXPECT_THAT(outcome.at("error").get<std::string>(), HasSubstr(lines[i].second));
        }
    }
    // Only the good records have files, and nothing half-written stayed.
    EXPECT_THAT(folder_listing(folder / "out"), ElementsAre("0001.docx", "0005.docx"));
}

TEST(MergeTool, NamesThatCollideOrLeaveTheFolderFailTheirRecord) {
    // Exactly one of file and error is filled in; an empty error marks a record that must succeed.
    struct Case {
        std::string value;
        std::string file;   // the output, when the record succeeds
        std::string error;  // a part of the failure, when it fails
    };
    // The order counts, because the first record to claim a name keeps it. Record 2 repeats record
    // 1 and fails. "WANG" fails against record 7, "Wang", since case is ignored. Slashes inside a
    // value, as in "2024/05/01 A?", only become "_", while ".." components and an absolute path
    // fail the record.
    const std::vector<Case> cases = {
        {"王小明", "王小明.docx", ""},
        {"王小明", "", "taken by record 1"},
        {"../escape", "", "would leave the output folder"},
        {"a/../../escape", "", "would leave the output folder"},
        {"/tmp/absolute", "", "would leave the output folder"},
        {"2024/05/01 A?", "2024_05_01 A_.docx", ""},
        {"Wang", "Wang.docx", ""},
        {"WANG", "", "taken by record 7"},
        {" . ", "", "gives no file name"},
        {"con", "_con.docx", ""},
    };
    ScratchFolder folder;
    std::string text;
    for (const auto& c : cases) {
        text += jsonl_record(c.value, "1") + "\n";
    }
    write_file(folder / "records.jsonl", text);
    const auto result =
        run_merge({write_letter(folder).string(), "--records", (folder / "records.jsonl").string(),
                   "--out-dir", (folder / "out").string(), "--name", "【姓名】"});
    EXPECT_EQ(result.status, 1);
    const auto by_record = outcomes(result.out);
    ASSERT_EQ(by_record.size(), cases.size());
    std::vector<std::string> files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& outcome = by_record.at(i + 1);
        if (cases[i].error.empty()) {
            EXPECT_EQ(outcome.at("status"), "ok") << cases[i].value << ": " << outcome.dump();
            files.push_back(cases[i].file);
        } else {
            EXPECT_EQ(outcome.at("status"), "failed") << cases[i].value;
            // value with a default gives an empty text if the error is absent, so the check fails
            // with a readable message where at would throw.
            EXPECT_THAT(outcome.value("error", ""), HasSubstr(cases[i].error)) << cases[i].value;
        }
    }
    // The cases are in record order, but the listing is sorted, so the expected names have to be
    // sorted too.
    std::ranges::sort(files);
    EXPECT_EQ(folder_listing(folder / "out"), files);
    // Nothing was written beside the output folder.
    EXPECT_THAT(folder_listing(folder.path()), ElementsAre("letter.docx", "out", "records.jsonl"));
    // The first record kept its value.
    EXPECT_EQ(texts_of(folder / "out" / "王小明.docx")[0], "姓名：王小明");
}

TEST(MergeTool, ResumeAfterAKillLeavesEveryOutputCompleteAndOnce) {
    // The run must last long enough for the kill to arrive before it ends. 400 records leave it
    // plenty to do after the fifth file appears.
    constexpr std::size_t kRecords = 400;
    ScratchFolder folder;
    std::string text;
    // Counted from 1 so that i is also the record's number and the number in its file name.
    for (std::size_t i = 1; i <= kRecords; ++i) {
        text += jsonl_record("客戶" + std::to_string(i), std::to_string(i * 10)) + "\n";
    }
    write_file(folder / "records.jsonl", text);
    const auto letter = write_letter(folder);
    const auto out = folder / "out";
    // Kept in one vector because the killed run and the resumed one must have the same template,
    // records, folder and names.
    const std::vector<std::string> arguments = {kTool,
                                                "merge",
                                                letter.string(),
                                                "--records",
                                                (folder / "records.jsonl").string(),
                                                "--out-dir",
                                                out.string(),
                                                "--jobs",
                                                "2"};

    // Killed for real once some outputs are there, in the middle of the run.
    {
        // The block ends the program's lifetime before the folder is examined, so nothing is still
        // writing to it.
        kestrune::testing::BackgroundProgram run(arguments);
        // If the fifth file never appears, the wait gives up after two minutes and does not hang
        // the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto written = [&] {
            // With an error code, exists returns false and does not throw while the output folder
            // is still missing.
            std::error_code error;
            return std::filesystem::exists(out / "0005.docx", error);
        };
        while (!written() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // SIGKILL cannot be caught, so the tool gets no chance to finish a file or clean up.
        run.signal(SIGKILL);
        // -1 stands for an end by signal. A normal exit status would mean the merge was over first
        // and there was no broken run to resume.
        EXPECT_EQ(run.wait().status, -1) << "the merge ended before it was killed";
    }
    // What the kill left: complete outputs under their names (maybe a hidden temporary file).
    std::set<std::string> before_resume;
    for (const auto& name : folder_listing(out)) {
        // A leading dot marks a temporary file, which may be incomplete. A file under its final
        // name has to open as a document.
        if (!name.starts_with(".")) {
            EXPECT_NO_THROW(wordml::WordDocument::open(out / name)) << name;
            before_resume.insert(name);
        }
    }
    ASSERT_GE(before_resume.size(), 5u);
    // At least one record must be left, or the resumed run would have nothing to fill.
    ASSERT_LT(before_resume.size(), kRecords);
    // A file cut short under an output's name (as a copy by hand might leave) is not complete.
    const auto cut = out / "0399.docx";
    const auto whole = kestrune::testing::read_file(out / "0001.docx");
    // A zip archive keeps its directory at the end, so the first half of one cannot be read as a
    // document, although the file exists under the right name.
    write_file(cut, whole.substr(0, whole.size() / 2));
    // The first run may already have written this output. Now that it is cut, it must be filled
    // again and not skipped; erasing a name that is not in the set does nothing.
    before_resume.erase("0399.docx");

    // The same command with --resume added to a copy of the arguments, which keeps the original
    // list as it was.
    const auto resumed = kestrune::testing::run_program([&] {
        auto with_resume = arguments;
        with_resume.push_back("--resume");
        return with_resume;
    }());
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    const auto lines = outcomes(resumed.out);
    // Skipped records are reported as well, so the resumed run gives a line for each of the 400
    // and not only for those it filled.
    ASSERT_EQ(lines.size(), kRecords);
    std::set<std::string> skipped;
    for (const auto& [record, outcome] : lines) {
        // A skipped outcome names its file too, which lets it be matched with the names noted
        // before the resume.
        const auto file = std::filesystem::path(outcome.at("docx").get<std::string>());
        if (outcome.at("status") == "skipped") {
            skipped.insert(file.filename().string());
        } else {
            EXPECT_EQ(outcome.at("status"), "ok") << outcome.dump();
        }
    }
    // Equality works both ways: a complete file filled again would be missing from skipped, and a
    // cut file left alone would be one too many.
    EXPECT_EQ(skipped, before_resume);  // done once: what was complete is not filled again
    // Every record's output, complete, once; no temporary file left.
    const auto listing = folder_listing(out);
    // The listing shows hidden files, as the loop above had to filter them, so an exact count also
    // proves that the killed run's temporary file is gone.
    ASSERT_EQ(listing.size(), kRecords);
    for (std::size_t i = 1; i <= kRecords; ++i) {
        const auto name = numbered_name(i, 4) + ".docx";
        // Padding to four digits makes the sorted order the same as the number order, so entry i -
        // 1 belongs to record i.
        ASSERT_EQ(listing[i - 1], name);
        // The text ties each file to its own record; a right name with another record's values
        // would fail here.
        EXPECT_EQ(texts_of(out / name)[0], "姓名：客戶" + std::to_string(i));
    }
}

// The shell word for `text` in single quotes.
std::string quoted(const std::string& text) {
    // Nothing can be escaped inside single quotes in the shell, so a quote in the text closes the
    // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The texts of a saved document's main part, paragraph by paragraph ("|" after each), in
// document order, table cells included.
std::string main_part_texts(const std::filesystem::path& docx) {
    // Works on the raw XML, so paragraphs in table cells turn up in document order with the
    // others. at throws if the part is not in the archive.
    const auto xml = testing::read_zip(docx).at("word/document.xml");
    // The start of the next element named exactly `tag` ("<w:p" is not "<w:pPr").
    const auto next = [&xml](const std::string& tag, std::size_t from) {
        // A hit counts only if the name ends there. For "<w:t" this passes over "<w:tbl", "<w:tr"
        // and "<w:tc", whose next character is a letter, and the search goes on one character
        // later.
        for (auto at = xml.find(tag, from); at != std::string::npos; at = xml.find(tag, at + 1)) {
            const char after = xml[at + tag.size()];
            if (after == '>' || after == ' ' || after == '/') {
                return at;
            }
        }
        return std::string::npos;
    };
    std::string texts;
    for (auto paragraph = next("<w:p", 0); paragraph != std::string::npos;
         paragraph = next("<w:p", paragraph + 1)) {
        const auto open_end = xml.find('>', paragraph);
        // A paragraph written as <w:p/> has no closing tag, so it ends at its own bracket.
        // Searching for "</w:p>" would run on into the next paragraph and count its text twice.
        const auto end = xml[open_end - 1] == '/' ? open_end : xml.find("</w:p>", paragraph);
        // npos is the largest value of its type, so the comparison also ends the loop when no
        // further text element exists.
        for (auto text = next("<w:t", paragraph); text < end; text = next("<w:t", text + 1)) {
            const auto text_start = xml.find('>', text);
            // <w:t/> holds no text and has no closing tag of its own, so it is passed over.
            if (xml[text_start - 1] != '/') {
                texts +=
                    xml.substr(text_start + 1, xml.find("</w:t>", text_start) - text_start - 1);
            }
        }
        // Added for empty paragraphs too, so the number of bars is the number of paragraphs.
        texts += "|";
    }
    return texts;
}

TEST(MergeTool, EachRecordRepeatsItsOwnRowsAndKeepsItsOwnBlocks) {
    // Rows per record and conditions are queue entries, so each record of a merge has its own.
    ScratchFolder folder;
    const auto letter = folder / "invoice.docx";
    // The table has a header row and one row with placeholders, which is the row to be repeated.
    // The last paragraph starts with the marker that decides whether it stays.
    testing::write_docx(letter, testing::document_xml(p("客戶：【姓名】") +
                                                      tbl({tr({"品名", "數量"}, "<w:tblHeader/>"),
                                                           tr({"【品名】", "【數量】"})}) +
                                                      p("【折扣】本月九折")));
    // Builds one line of the records file: a plain replacement, the rows for the table and the
    // condition, all in one queue.
    const auto record = [](const std::string& name, const nlohmann::json& items, bool discount) {
        return nlohmann::json::array({{{"old", "【姓名】"}, {"new", name}},
                                      {{"repeat_row", "【品名】"}, {"records", items}},
                                      {{"keep_if", "【折扣】"}, {"value", discount}}})
            .dump();
    };
    // The two records are opposites: two rows with the condition true, then no rows with the
    // condition false. Anything carried over from the first to the second would show.
    write_file(folder / "records.jsonl",
               record("王小明",
                      {{{"【品名】", "烏龍茶"}, {"【數量】", "3"}},
                       {{"【品名】", "綠茶"}, {"【數量】", "5"}}},
                      true) +
                   "\n" + record("李大華", nlohmann::json::array(), false) + "\n");
    const auto result =
        run_merge({letter.string(), "--records", (folder / "records.jsonl").string(), "--out-dir",
                   (folder / "out").string(), "--name", "【姓名】"});
    ASSERT_EQ(result.status, 0) << result.err << result.out;
    // The row with placeholders became two rows, and the kept paragraph lost its marker 【折扣】.
    EXPECT_EQ(main_part_texts(folder / "out" / "王小明.docx"),
              "客戶：王小明|品名|數量|烏龍茶|3|綠茶|5|本月九折|");
    // An empty list removes the placeholder row but leaves the header. The unkept paragraph is
    // gone as a whole: an emptied one would still add a bar at the end.
    EXPECT_EQ(main_part_texts(folder / "out" / "李大華.docx"), "客戶：李大華|品名|數量|");
}

TEST(MergeTool, ShowsProgressOnlyOnATerminal) {
    ScratchFolder folder;
    write_file(folder / "records.jsonl",
               jsonl_record("甲", "1") + "\n" + jsonl_record("乙", "2") + "\n");
    // Used for both runs, so the second writes into the folder the first has filled. It does so
    // without --resume and must still succeed.
    const std::vector<std::string> arguments = {write_letter(folder).string(), "--records",
                                                (folder / "records.jsonl").string(), "--out-dir",
                                                (folder / "out").string()};

    // Standard error a pipe: the outcome lines alone.
    const auto piped = run_merge(arguments);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(outcomes(piped.out).size(), 2u);

    // Under a pseudo-terminal (script(1)), standard error gets the progress line; standard
    // output, sent to a file, still carries only the outcome lines.
    std::string command = quoted(kTool) + " merge";
    for (const auto& argument : arguments) {
        // The command is read by a shell, so each argument is quoted to arrive as one word
        // whatever it contains.
        command += " " + quoted(argument);
    }
    // Only standard output is redirected. Standard error stays on the pseudo-terminal, which is
    // what makes the progress line appear.
    command += " >" + quoted((folder / "outcomes.jsonl").string());
    const auto terminal =
        kestrune::testing::run_program({"script", "-q", "-e", "-c", command, "/dev/null"});
    ASSERT_EQ(terminal.status, 0) << terminal.out << terminal.err;
    // Both records are counted as done by the end; the rate and the time depend on the machine, so
    // only their units are checked.
    EXPECT_THAT(terminal.out, HasSubstr("] 2/2"));
    EXPECT_THAT(terminal.out, HasSubstr("/s"));
    EXPECT_THAT(terminal.out, HasSubstr(" left"));
    // The file must parse line by line, so a piece of the progress line in it would make outcomes
    // throw.
    EXPECT_EQ(outcomes(kestrune::testing::read_file(folder / "outcomes.jsonl")).size(), 2u);
}

TEST(MergeTool, PdfsFromTheOfficeShowTheValuesInOrder) {
    ScratchFolder folder;
    // The amounts differ from person to person, so a PDF made from another record's document would
    // not show the expected pair.
    const std::vector<std::pair<std::string, std::string>> people = {
        {"王小明", "100"}, {"李大華", "2500"}, {"陳美玲", "30"}, {"林志強", "4"}};
    std::string text;
    for (const auto& [name, amount] : people) {
        text += jsonl_record(name, amount) + "\n";
    }
    write_file(folder / "records.jsonl", text);
    // --pdf makes a PDF beside each document under the same base name, and the two jobs put more
    // than one record in work at a time.
    const auto result = run_merge(
        {write_letter(folder).string(), "--records", (folder / "records.jsonl").string(),
         "--out-dir", (folder / "out").string(), "--name", "【姓名】", "--pdf", "--jobs", "2"});
    ASSERT_EQ(result.status, 0) << result.err << result.out;
    for (const auto& [record, outcome] : outcomes(result.out)) {
        EXPECT_EQ(outcome.at("status"), "ok") << outcome.dump();
    }
    for (const auto& [name, amount] : people) {
        const auto pdf = folder / "out" / (name + ".pdf");
        const auto shown = kestrune::testing::pdf_text(pdf);
        // Label and value are searched as one text, so a value shown away from its label is not
        // accepted.
        const auto name_at = shown.find("姓名：" + name);
        const auto amount_at = shown.find("金額：" + amount);
        // Both positions must be real before they are compared, since npos would make the order
        // check meaningless.
        ASSERT_NE(name_at, std::string::npos) << shown;
        ASSERT_NE(amount_at, std::string::npos) << shown;
        EXPECT_LT(name_at, amount_at);
        EXPECT_LT(amount_at, shown.find("備註：無"));
        // The document is kept next to its PDF and holds the same name.
        EXPECT_EQ(texts_of(folder / "out" / (name + ".docx"))[0], "姓名：" + name);
    }
    // Resumed with every output complete, nothing is converted again.
    const auto again = run_merge(
        {write_letter(folder).string(), "--records", (folder / "records.jsonl").string(),
         "--out-dir", (folder / "out").string(), "--name", "【姓名】", "--pdf", "--resume"});
    ASSERT_EQ(again.status, 0) << again.err;
    for (const auto& [record, outcome] : outcomes(again.out)) {
        // With --pdf a record is skipped only if nothing is left to do for it, so this status
        // shows that the earlier PDFs were accepted as complete.
        EXPECT_EQ(outcome.at("status"), "skipped") << outcome.dump();
    }
}

TEST(MergeTool, HelpUsageAndFailuresBeforeAnyRecord) {
    ScratchFolder folder;
    const auto help = run_merge({"--help"});
    // Help is a success and goes to standard output, unlike the usage errors below, which go to
    // standard error.
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("usage: docweave merge TEMPLATE.docx --records"));
    EXPECT_THAT(help.out, HasSubstr("--resume"));
    // The tool's general help must list the merge verb too, not only the verb's own help.
    EXPECT_THAT(kestrune::testing::run_program({kTool, "--help"}).out,
                HasSubstr("docweave merge TEMPLATE.docx --records"));

    const auto letter = write_letter(folder);
    write_file(folder / "records.jsonl", jsonl_record("甲", "1") + "\n");
    // Empty but present, so the failure is due to the ending of its name and not to a missing
    // file.
    write_file(folder / "records.txt", "");
    struct Case {
        std::vector<std::string> arguments;
        // 2 for a command line that cannot be used, 1 for a proper command line whose files cannot
        // be.
        int status;
        std::string error;
    };
    const std::string records = (folder / "records.jsonl").string();
    const std::string out = (folder / "out").string();
    // Each case has a single fault and is otherwise a command that would run, so the message can
    // only come from that fault. The mistyped option is refused and not ignored.
    const std::vector<Case> cases = {
        {{letter.string(), "--records", records}, 2, "--out-dir are required"},
        {{letter.string(), "--records", records, "--out-dir", out, "--jobs", "0"},
         2,
         "--jobs takes a whole number from 1 to 64"},
        {{letter.string(), "--records", records, "--out-dir", out, "--colour"},
         2,
         "unknown option --colour"},
        {{letter.string(), "--records", (folder / "records.txt").string(), "--out-dir", out},
         1,
         "must end in .jsonl"},
        {{letter.string(), "--records", (folder / "missing.jsonl").string(), "--out-dir", out},
         1,
         "missing.jsonl"},
        {{(folder / "missing.docx").string(), "--records", records, "--out-dir", out},
         1,
         "missing.docx"},
    };
    for (const auto& c : cases) {
        const auto result = run_merge(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.error;
        EXPECT_THAT(result.err, HasSubstr(c.error));
        // No outcome line may appear, because the failure comes before the first record.
        EXPECT_EQ(result.out, "");
        // The output folder must not be created until the options, the records and the template
        // have been accepted. Checking inside the loop shows which case made it.
        EXPECT_FALSE(std::filesystem::exists(folder / "out")) << c.error;
    }
}

}  // namespace
}  // namespace docweave::test
