// The pieces of `docweave merge` below the tool: records read from CSV and JSON lines, output
// names made safe, and the copy of a parsed template each record is filled on.
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/merge_names.h"
#include "Docweave/merge_records.h"
#include "Docweave/package/package.h"
#include "Docweave/tests/fill_fixture.h"
#include "Docweave/tool/progress_line.h"

namespace docweave::test {
namespace {

using ::testing::HasSubstr;

// A record as the tests write it: its line, its values in header order, or a part of its error.
struct ExpectedRecord {
    std::size_t line;
    // Left empty for a record that must fail, because no values are compared then.
    std::vector<std::string> values;
    // Empty means the record must be read without an error; otherwise this text must occur
    // somewhere in the message.
    std::string error;
};

struct CsvCase {
    std::string name;
    std::string text;  // after the header line "A,B\n"
    std::vector<ExpectedRecord> records;
};

TEST(MergeRecords, CsvFieldsRecordsAndFaults) {
    const std::vector<CsvCase> cases = {
        {"plain", "1,2\n3,4\n", {{2, {"1", "2"}, ""}, {3, {"3", "4"}, ""}}},
        {"no line end at the end", "1,2", {{2, {"1", "2"}, ""}}},
        {"CRLF", "1,2\r\n3,4\r\n", {{2, {"1", "2"}, ""}, {3, {"3", "4"}, ""}}},
        {"empty lines are no records",
         "\n1,2\n\r\n\n3,4\n",
         {{3, {"1", "2"}, ""}, {6, {"3", "4"}, ""}}},
        {"empty fields", ",\n\"\",x\n", {{2, {"", ""}, ""}, {3, {"", "x"}, ""}}},
        {"quoted comma", "\"1,5\",2\n", {{2, {"1,5", "2"}, ""}}},
        {"doubled quote", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{2, {"say \"hi\"", "\""}, ""}}},
        {"line breaks in quotes",
         "\"a\nb\",\"c\r\nd\"\n5,6\n",
         {{2, {"a\nb", "c\r\nd"}, ""}, {5, {"5", "6"}, ""}}},
        {"CJK and blanks kept", "王小明, 臺北市 \n", {{2, {"王小明", " 臺北市 "}, ""}}},
        {"a quote inside an unquoted field is text", "5\" disk,2\n", {{2, {"5\" disk", "2"}, ""}}},
        {"too few fields",
         "1\n3,4\n",
         {{2, {}, "line 2: 1 fields, but the header names 2"}, {3, {"3", "4"}, ""}}},
        {"too many fields", "1,2,3\n", {{2, {}, "3 fields"}}},
        {"text after the closing quote",
         "\"1\"x,2\n3,4\n",
         {{2, {}, "text after the closing quote of field 1"}, {3, {"3", "4"}, ""}}},
        {"a quote never closed",
         "1,2\n\"3,4\n5,6\n",
         {{2, {"1", "2"}, ""}, {3, {}, "the quote opened on line 3 is never closed"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto records = read_merge_records("A,B\n" + c.text, RecordFormat::csv);
        // The loop indexes both vectors with the same i, so a differing size has to stop the test
        // here.
        ASSERT_EQ(records.size(), c.records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            // The number counts records from 1 and ignores blank lines, unlike the line checked
            // next.
            EXPECT_EQ(records[i].number, i + 1);
            EXPECT_EQ(records[i].line, c.records[i].line);
            if (!c.records[i].error.empty()) {
                EXPECT_THAT(records[i].error, HasSubstr(c.records[i].error));
                // A faulty record must carry no replacements at all, not the fields that were read
                // before the fault.
                EXPECT_TRUE(records[i].queue.replacements.empty());
                continue;
            }
            EXPECT_EQ(records[i].error, "");
            // An empty field still makes a replacement, with an empty new text, so the count is
            // always that of the header's names.
            ASSERT_EQ(records[i].queue.replacements.size(), 2u);
            EXPECT_EQ(records[i].queue.replacements[0].old_text, "A");
            EXPECT_EQ(records[i].queue.replacements[1].old_text, "B");
            EXPECT_EQ(records[i].queue.replacements[0].new_text, c.records[i].values[0]);
            EXPECT_EQ(records[i].queue.replacements[1].new_text, c.records[i].values[1]);
        }
    }
}

// A fault in the header concerns every record, so it is thrown, whereas a fault in a record is
// stored in that record's error.
TEST(MergeRecords, CsvHeaderMustNamePlaceholders) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "no header line"},
        {"\n\n", "no header line"},
        {"A,,B\n1,2,3\n", "column 2 is empty"},
        {"A,B,A\n1,2,3\n", "names \"A\" twice"},
        {"\"A,B\n", "never closed"},
    };
    for (const auto& [text, error] : cases) {
        // The message is compared as well as the type, which EXPECT_THROW would not do. A call
        // that returns normally is reported by ADD_FAILURE.
        try {
            read_merge_records(text, RecordFormat::csv);
            ADD_FAILURE() << "no error for " << text;
        } catch (const DocweaveError& thrown) {
            EXPECT_THAT(thrown.what(), HasSubstr(error));
        }
    }
    // A byte-order mark is no part of the first name; a header alone gives no records.
    const auto records = read_merge_records("\xEF\xBB\xBF【姓名】\n王小明\n", RecordFormat::csv);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].queue.replacements[0].old_text, "【姓名】");
    EXPECT_TRUE(read_merge_records("A,B\r\n", RecordFormat::csv).empty());
}

// For JSON lines a record's number is its line number, so the blank second line leaves a gap: the
// four lines give records 1, 3 and 4. The mark at the start, the CRLF and the missing last line
// end must not disturb the parsing.
TEST(MergeRecords, JsonLinesKeepTheirLineNumbersAndFailAlone) {
    const auto records = read_merge_records(
        "\xEF\xBB\xBF[{\"old\": \"【甲】\", \"new\": 12}]\r\n"
        "   \n"
        "{\"old\": \"【甲】\"}\n"
        "[{\"old\": \"【甲】\", \"new\": \"乙\", \"new_font_size\": 14}]",
        RecordFormat::json_lines);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].number, 1u);
    // The JSON value is the number 12, which becomes the text "12".
    EXPECT_EQ(records[0].queue.replacements[0].new_text, "12");
    EXPECT_EQ(records[1].number, 3u);
    EXPECT_EQ(records[1].line, 3u);
    // The third line is valid JSON but an object, and a queue has to be an array. The record after
    // it is still read.
    EXPECT_THAT(records[1].error, HasSubstr("line 3: queue must be a JSON array"));
    EXPECT_EQ(records[2].number, 4u);
    EXPECT_EQ(records[2].queue.replacements[0].options.new_font_size, wordml::Length::pt(14));
}

// The ending is compared without regard to case, and it has to be an ending: "csv" without a dot
// is refused.
TEST(MergeRecords, FormatFollowsTheFileName) {
    EXPECT_EQ(record_format_of("a.jsonl"), RecordFormat::json_lines);
    EXPECT_EQ(record_format_of("C:/資料/A.CSV"), RecordFormat::csv);
    EXPECT_THROW(record_format_of("a.json"), DocweaveError);
    EXPECT_THROW(record_format_of("csv"), DocweaveError);
}

TEST(MergeNames, ValuesBecomeSafeFileNames) {
    // Characters unfit for file names turn into "_" one by one. Blanks and dots are cut from both
    // ends but kept inside, so " .x. " gives "x" and "x..y" stays. A reserved device name gets a
    // leading "_", even with an extension as in "Lpt1.txt", while "console" only begins like one
    // and is kept.
    const std::vector<std::pair<std::string, std::string>> safe = {
        {"王小明", "王小明"},
        {"A/B 2024?", "A_B 2024_"},
        {"a\\b:c*d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"tab\there\x7f", "tab_here_"},
        {" .x. ", "x"},
        {"..x", "x"},
        {"x..y", "x..y"},
        {"con", "_con"},
        {"Lpt1.txt", "_Lpt1.txt"},
        {"COM0", "COM0"},
        {"console", "console"},
        {std::string(300, 'a'), std::string(kMaxMergeNameBytes, 'a')},
        // Cut at a character's start: 67 three-byte characters are 201 bytes.
        {[] {
             std::string text;
             for (int i = 0; i < 67; ++i) {
                 // Each turn adds three bytes, 201 in all, which is over the limit.
                 text += "字";
             }
             return text;
         }(),
         [] {
             std::string text;
             // 66 characters are 198 bytes. The cut drops the whole 67th character and leaves no
             // part of it behind.
             for (int i = 0; i < 66; ++i) {
                 text += "字";
             }
             return text;
         }()},
    };
    for (const auto& [value, name] : safe) {
        EXPECT_EQ(safe_file_name(value), name) << value;
    }
    // A plain slash is only replaced, but a ".." component or an absolute start refuses the value.
    // This holds even where the path would end up inside again, as "a\..\x" would, and the
    // backslash counts as a separator on every platform.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"..", "leave the output folder"},
        {"../x", "leave the output folder"},
        {"a/../../x", "leave the output folder"},
        {"a\\..\\x", "leave the output folder"},
        {"/etc/passwd", "leave the output folder"},
        {"\\\\server\\share", "leave the output folder"},
        {"C:x", "leave the output folder"},
        {"", "gives no file name"},
        {" . .", "gives no file name"},
        {"\xff", "not UTF-8"},
    };
    for (const auto& [value, error] : refused) {
        try {
            const auto name = safe_file_name(value);
            ADD_FAILURE() << value << " gave " << name;
        } catch (const DocweaveError& thrown) {
            EXPECT_THAT(thrown.what(), HasSubstr(error)) << value;
        }
    }
    // The width is a minimum: 7 is padded to four digits, and 12345 keeps its five.
    EXPECT_EQ(numbered_name(7, 4), "0007");
    EXPECT_EQ(numbered_name(12345, 4), "12345");
    // Names that differ only in letter case share a key, because they would be the same file on a
    // file system that ignores case.
    EXPECT_EQ(name_collision_key("Wang王"), name_collision_key("wANG王"));
    EXPECT_NE(name_collision_key("a"), name_collision_key("b"));
}

TEST(MergeProgress, LineShowsDoneTotalRateAndTimeLeft) {
    using namespace std::chrono_literals;
    using tool::ProgressLine;
    // The arguments are the total, the records done, those done in this run, and the time it took.
    // With nothing done in this run there is no rate to divide by, so dashes stand in for the rate
    // and the time left.
    EXPECT_EQ(ProgressLine::line(10, 0, 0, 0s), "[....................] 0/10  --/s  --:-- left");
    // Five records in 10 seconds are 0.5 per second, so the other five need 10 seconds. Half of
    // the 20 bar places are filled.
    EXPECT_EQ(ProgressLine::line(10, 5, 5, 10s), "[##########..........] 5/10  0.5/s  0:10 left");
    // Records skipped at the start count as done, not in the rate.
    EXPECT_EQ(ProgressLine::line(1000, 600, 100, 50s),
              "[############........] 600/1000  2.0/s  3:20 left");
    // 8999 records at one per second are 8999 seconds, or 2:29:59, so hours appear once they are
    // needed. One of 9000 fills no bar place.
    EXPECT_EQ(ProgressLine::line(9000, 0 + 1, 1, 1s),
              "[....................] 1/9000  1.0/s  2:29:59 left");
    EXPECT_EQ(ProgressLine::line(4, 4, 4, 2s), "[####################] 4/4  2.0/s  0:00 left");
}

// Every part of a saved document, by name, for comparing two saves.
std::map<std::string, std::string> parts_of(const std::filesystem::path& file) {
    // Comparing the parts by content and not the two files byte by byte leaves out details of the
    // archive itself, such as its time stamps.
    const auto package = Package::open(file);
    std::map<std::string, std::string> parts;
    for (const auto& name : package.part_names()) {
        parts[name] = package.read_part(name);
    }
    return parts;
}

// Fills `document` with the rich template's values over the whole fill scope and saves it.
void fill_and_save(std::unique_ptr<Docweave::Document> document,
                   const std::filesystem::path& file) {
    // The scope has to be set before execute_set, or the fill would run over the default scope.
    // The function owns the document, which is gone when it returns, so only the saved file is
    // left to compare.
    document->fill_scope = wordml::StoryScope::everywhere();
    queue_rich_values(*document);
    // A picture in the table's cell: media, relationships and content types change too.
    document->set("【甲】", "甲值", {.image_path = fixture("pic-2x1.png").string()});
    document->execute_set();
    document->doc->save(file);
}

TEST(DocumentCopy, FillingACopyGivesWhatFillingTheOpenedFileGives) {
    ScratchFolder folder;
    write_rich_document(folder / "rich.docx");
    // The reference: the file opened and filled as `docweave fill` does.
    fill_and_save(open_document(folder / "rich.docx"), folder / "opened.docx");

    auto parsed = wordml::WordDocument::open(folder / "rich.docx");
    // The result is not used. The call comes before the copies so that they are taken from a
    // template whose stories have already been asked for.
    parsed.stories(wordml::StoryScope::everywhere());
    // Two copies in turn: the second would differ from the reference if filling the first had
    // changed the shared template.
    for (const auto* name : {"copy1.docx", "copy2.docx"}) {
        auto document = std::make_unique<Docweave::Document>();
        // The filler starts without a template and is handed the copy, in place of opening the
        // file again.
        document->doc = parsed.copy();
        fill_and_save(std::move(document), folder / name);
        EXPECT_EQ(parts_of(folder / name), parts_of(folder / "opened.docx")) << name;
    }
    // The template itself is as it was read.
    parsed.save(folder / "unchanged.docx");
    // Saved after both fills, the template must still match the file on disk part by part.
    EXPECT_EQ(parts_of(folder / "unchanged.docx"), parts_of(folder / "rich.docx"));
}

TEST(DocumentCopy, ACopyOfAChangedTreeKeepsTheChangesAndItsOwnNamespaces) {
    ScratchFolder folder;
    write_paragraph_document(folder / "plain.docx", {"【甲】"});
    auto parsed = wordml::WordDocument::open(folder / "plain.docx");
    // Raw access drops the main part's namespace shortcuts; a prefix declared below the root
    // then means something else there.
    auto root = parsed.main_part().document_element();
    root.append_attribute("xmlns:x").set_value("urn:x");
    // Made before the copy, so this paragraph has to appear in both saved files.
    parsed.body().add_paragraph().add_run("added");

    auto copy = parsed.copy();
    // Made after the copy, so it must appear in the copy alone. Both files are saved only after
    // this, which would bring out a tree shared between the two.
    copy.body().add_paragraph().add_run("only in the copy");
    copy.save(folder / "copy.docx");
    parsed.save(folder / "parsed.docx");
    // Reads the texts from the file on disk, so the checks cover what was saved and not what is in
    // memory.
    auto texts = [](const std::filesystem::path& file) {
        auto document = wordml::WordDocument::open(file);
        std::vector<std::string> out;
        for (const auto& paragraph : paragraphs(document)) {
            out.push_back(paragraph.text());
        }
        return out;
    };
    EXPECT_THAT(texts(folder / "copy.docx"),
                ::testing::ElementsAre("【甲】", "added", "only in the copy"));
    EXPECT_THAT(texts(folder / "parsed.docx"), ::testing::ElementsAre("【甲】", "added"));
    // The declaration added to the root by hand must be written out with the copy as well.
    EXPECT_THAT(parts_of(folder / "copy.docx").at("word/document.xml"),
                HasSubstr("xmlns:x=\"urn:x\""));
}

}  // namespace
}  // namespace docweave::test
