// The built tool: `docweave fill` and `docweave check` on real files, and their failures.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Docweave/tests/block_fixture.h"
#include "Docweave/tests/docx_fixture.h"
#include "Docweave/tests/fill_fixture.h"
#include "common/testing/program_wrappers.h"

namespace docweave::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the built tool with `arguments`.
kestrune::testing::ProgramResult run_tool(std::vector<std::string> arguments) {
    // The vector is taken by value, so putting the program in front changes only this copy.
    // Callers pass the verb and its options and can reuse their own list, as the check test does
    // with its base.
    arguments.insert(arguments.begin(), std::string(KESTRUNE_BIN_DIR) + "/docweave");
    return kestrune::testing::run_program(arguments);
}

using kestrune::testing::write_file;

// Three entries touch three different paragraphs, so each can be checked on its own after one run:
// a font size, a page-break marker and a colour.
TEST(FillTool, FillsATemplateFromAJsonQueue) {
    ScratchFolder folder;
    write_file(folder / "queue.json",
               R"([{"old": "【客戶名稱】", "new": "王小明", "new_font_size": 12},
              {"old": "【分頁】", "new": "A$$$page$$$B"},
              {"old": "【甲】", "new": "甲方", "font_color": [255, 0, 0]}])");
    const auto result =
        run_tool({"fill", fixture("fill-body.docx").string(), "--queue",
                  (folder / "queue.json").string(), "--out", (folder / "filled.docx").string()});
    // A hard assertion: the lines below open the saved file, which exists only after a successful
    // run. The tool's error text is printed when it fails.
    ASSERT_EQ(result.status, 0) << result.err;
    auto filled = wordml::WordDocument::open(folder / "filled.docx");
    const auto all = paragraphs(filled);
    EXPECT_EQ(all[0].text(), "買受人：王小明。");
    // The bare JSON number 12 is read as points.
    EXPECT_EQ(all[0].runs()[0].size(), wordml::Length::pt(12));
    // The accepted text writes a page break as the $$$page$$$ marker, so the expected string has
    // the marker between A and B.
    EXPECT_EQ(Docweave::Document::get_accepted_text(all[2]), "分頁前A$$$page$$$B分頁後");
    // Only 【甲】 is queued. The 【乙】 in the same paragraph has no entry and must stay as it stands.
    EXPECT_EQ(all[1].text(), "甲方與【乙】");
}

TEST(FillTool, BadQueueFailsNamingEntryAndKeyAndWritesNothing) {
    ScratchFolder folder;
    // Entry 0 is well formed and only the second entry is bad. Entries are counted from 0, so the
    // message must say "entry 1" and name its key.
    write_file(
        folder / "queue.json",
        R"([{"old": "【甲】", "new": "A"}, {"old": "【乙】", "new": "B", "left_indent": "1cm"}])");
    const auto result =
        run_tool({"fill", fixture("fill-body.docx").string(), "--queue",
                  (folder / "queue.json").string(), "--out", (folder / "filled.docx").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("entry 1"));
    EXPECT_THAT(result.err, HasSubstr("\"left_indent\""));
    // The good entry 0 must not lead to a partly filled file: one bad entry stops the whole run
    // before the output appears.
    EXPECT_FALSE(std::filesystem::exists(folder / "filled.docx"));
}

TEST(FillTool, RejectedSettingAndMissingTemplateLeaveNoOutput) {
    ScratchFolder folder;
    // A colour channel is one byte, 0 to 255, so 256 is the first value above the range. The other
    // two channels are valid, and the message has to quote the one that is not.
    write_file(folder / "queue.json",
               R"([{"old": "【甲】", "new": "A", "font_color": [0, 0, 256]}])");
    auto result =
        run_tool({"fill", fixture("fill-body.docx").string(), "--queue",
                  (folder / "queue.json").string(), "--out", (folder / "filled.docx").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("256"));
    EXPECT_FALSE(std::filesystem::exists(folder / "filled.docx"));

    // The queue still holds the colour rejected above. The error must nevertheless name the
    // missing template.
    result =
        run_tool({"fill", (folder / "missing.docx").string(), "--queue",
                  (folder / "queue.json").string(), "--out", (folder / "filled.docx").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("missing.docx"));
    EXPECT_FALSE(std::filesystem::exists(folder / "filled.docx"));
}

TEST(FillTool, WrongArgumentsPrintTheUsage) {
    ScratchFolder folder;
    // --queue stands last without its value and there is no --out. A command line that cannot be
    // understood ends with status 2, while a run that fails on its files or values ends with
    // status 1.
    const auto result = run_tool({"fill", fixture("fill-body.docx").string(), "--queue"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("usage: docweave fill TEMPLATE.docx --queue"));
}

TEST(CheckTool, PrintsTheListingAsJsonWithAndWithoutRange) {
    ScratchFolder folder;
    write_file(folder / "queue.json", R"([{"old": "【名稱】", "new": "甲方"}])");
    const std::vector<std::string> base = {"check", fixture("fill-listing.docx").string(),
                                           "--queue", (folder / "queue.json").string()};
    auto result = run_tool(base);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto listing = nlohmann::json::parse(result.out);
    // Without --range the placeholder is listed with four texts; the ranged run below gives three.
    EXPECT_EQ(listing["【名稱】"]["text"].size(), 4u);
    // The listing shows the text as it stands in the template: 【名稱】 is still there, although the
    // queue has the value 甲方 for it.
    EXPECT_EQ(listing["【名稱】"]["text"][0], "甲方【名稱】，乙方王小明");

    auto ranged = base;
    // The option is given bare, with no bounds after it. The expected array is compared whole, so
    // the order of the texts counts too, and a page break inside a text shows as its marker.
    ranged.push_back("--range");
    result = run_tool(ranged);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["【名稱】"]["text"],
              nlohmann::json::array(
                  {"甲方【名稱】，乙方王小明", "插入【名稱】", "第一頁$$$page$$$第二頁【名稱】"}));
}

TEST(FillTool, WritesThePdfIntoAChineseFolderInAnyLocale) {
    // LANG unset, LANG=C and LC_ALL=POSIX (cron, systemd units, env -i): the office must still
    // open and write files in folders named in Chinese.
    const std::vector<std::vector<std::string>> locales = {
        {"-u", "LANG", "-u", "LC_ALL", "-u", "LC_CTYPE"},
        {"-u", "LC_ALL", "LANG=C"},
        {"LC_ALL=POSIX"}};
    for (const auto& locale : locales) {
        SCOPED_TRACE(::testing::PrintToString(locale));
        // A new folder for each locale, so files left by an earlier pass cannot satisfy the checks
        // of a later one.
        ScratchFolder folder;
        const auto out = folder / "免用統一發票收據";
        std::filesystem::create_directories(out);
        write_file(folder / "queue.json", R"([{"old": "【客戶名稱】", "new": "王小明"}])");
        std::vector<std::string> command = {"env"};
        // The locale words must come before the program: env takes its -u options first, then
        // NAME=value settings, and treats the next word as the command to run.
        command.insert(command.end(), locale.begin(), locale.end());
        command.insert(command.end(), {std::string(KESTRUNE_BIN_DIR) + "/docweave", "fill",
                                       fixture("fill-body.docx").string(), "--queue",
                                       (folder / "queue.json").string(), "--out",
                                       (out / "收據.docx").string(), "--pdf"});
        const auto result = kestrune::testing::run_program(command);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(kestrune::testing::pdf_text(out / "收據.pdf"), HasSubstr("買受人：王小明。"));
        // Exactly these two files may be in the folder. A temporary file or an office profile left
        // beside them would fail the test.
        EXPECT_THAT(kestrune::testing::folder_listing(out),
                    ::testing::ElementsAre("收據.docx", "收據.pdf"));
    }
}

TEST(FillTool, EverywhereReachesHeadersFootersNotesAndTextBoxesForFillCheckAndText) {
    ScratchFolder folder;
    const auto rich = (folder / "rich.docx").string(), out = (folder / "filled.docx").string();
    write_rich_document(rich);
    // 【日期】 and 【名稱】 are left out of the queue on purpose of no check below: only 【甲】 and 【乙】 are
    // followed through the parts.
    write_file(folder / "queue.json",
               R"([{"old": "【甲】", "new": "甲值"}, {"old": "【乙】", "new": "乙值"}])");
    const auto queue = (folder / "queue.json").string();

    auto result = run_tool({"fill", rich, "--queue", queue, "--out", out, "--everywhere"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The parts are searched as raw XML, so a value must stand unbroken in the markup. The text
    // box belongs to the main part, which is word/document2.xml in this template.
    const auto saved = testing::read_zip(out);
    EXPECT_THAT(saved.at("word/header1.xml"), HasSubstr("頁首甲值"));
    EXPECT_THAT(saved.at("word/footer1.xml"), HasSubstr("頁尾乙值"));
    EXPECT_THAT(saved.at("word/footnotes.xml"), HasSubstr("腳註乙值"));
    EXPECT_THAT(saved.at("word/document2.xml"), HasSubstr("框內乙值"));

    result = run_tool({"text", out, "--everywhere"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The text box is listed after the body's other text, directly before the header, although it
    // is anchored in the fourth paragraph. Header, footer, footnotes and endnotes follow in that
    // order.
    EXPECT_THAT(result.out, HasSubstr("\n框內乙值\n頁首甲值\n頁尾乙值\n腳註乙值\n尾註乙值\n"));
    // This reads the template, not the filled copy: its placeholders are still there because fill
    // wrote only to --out. Without --everywhere the header's text is absent.
    result = run_tool({"text", rich});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("日期：【日期】\n整句【甲】。\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("頁首")));

    result = run_tool({"check", rich, "--queue", queue, "--everywhere"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The nested table's "內【乙】" is not in the list: even with --everywhere, a placeholder in a
    // table inside a cell is not reported.
    EXPECT_EQ(nlohmann::json::parse(result.out)["【乙】"]["text"],
              nlohmann::json::array({"框內【乙】", "頁尾【乙】", "腳註【乙】", "尾註【乙】"}));
}

TEST(FillTool, AValueNoDocumentCanCarryFailsAndAVerticalTabBreaksTheLine) {
    ScratchFolder folder;
    const auto out = folder / "filled.docx";
    write_file(folder / "queue.json", R"([{"old": "【甲】", "new": "A\u0001B"}])");
    auto result = run_tool({"fill", fixture("fill-body.docx").string(), "--queue",
                            (folder / "queue.json").string(), "--out", out.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("\"【甲】\" holds U+0001"));
    EXPECT_FALSE(std::filesystem::exists(out));

    // U+000B is no XML 1.0 character either, but it is turned into a line break, which text()
    // reads back as a newline. The output path was shown to be empty just above, so the file
    // opened below comes from this run.
    write_file(folder / "queue.json", R"([{"old": "【甲】", "new": "A\u000bB"}])");
    result = run_tool({"fill", fixture("fill-body.docx").string(), "--queue",
                       (folder / "queue.json").string(), "--out", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    auto filled = wordml::WordDocument::open(out);
    EXPECT_EQ(paragraphs(filled)[1].text(), "A\nB與【乙】");
}

// check and text list where the markers of repeated rows and conditions stand; a marker that
// stands nowhere fails naming it, and fill then writes nothing.
TEST(FillTool, CheckAndTextReportTheMarkersAndFailOnAMissingOne) {
    ScratchFolder folder;
    testing::write_docx(folder / "invoice.docx",
                        testing::document_xml(p("折扣【折扣】") + invoice_table()));
    // The repeat entry gives no "rows" and so covers one row, and the condition gives no "scope"
    // and so applies to its paragraph. Both defaults show in the results below.
    write_file(folder / "queue.json", R"([
        {"repeat_row": "【品名】", "records": [{"【品名】": "烏龍茶"}]},
        {"keep_if": "【折扣】", "value": true}])");
    const auto check = run_tool(
        {"check", (folder / "invoice.docx").string(), "--queue", (folder / "queue.json").string()});
    ASSERT_EQ(check.status, 0) << check.err;
    const auto listed = nlohmann::json::parse(check.out);
    const auto& row = listed.at("【品名】").at("markers").at(0);
    EXPECT_EQ(row.at("rule"), "repeat_row");
    EXPECT_EQ(row.at("row"), 2);
    // One string per cell of the marked row. The second cell holds two placeholders, which stay
    // together in one string.
    EXPECT_EQ(row.at("texts"), nlohmann::json({"【品名】", "【數量】【單位】"}));
    EXPECT_EQ(listed.at("【折扣】").at("markers").at(0).at("block"), "paragraph");

    const auto text = run_tool(
        {"text", (folder / "invoice.docx").string(), "--queue", (folder / "queue.json").string()});
    ASSERT_EQ(text.status, 0) << text.err;
    // The whole output is compared. Marker lines follow the queue's order, so repeat_row comes
    // first although the 【折扣】 paragraph stands before the table, and " | " separates the cells.
    EXPECT_EQ(text.out,
              "折扣【折扣】\n"
              "repeat_row 【品名】: word/document.xml row 2 (1 row): 【品名】 | 【數量】【單位】\n"
              "keep_if 【折扣】: word/document.xml paragraph: 折扣【折扣】\n");

    // The records are empty, so there would be no row to write, yet the marker must still be
    // found.
    write_file(folder / "missing.json", R"([{"repeat_row": "【無此列】", "records": []}])");
    for (const std::string verb : {"check", "text", "fill"}) {
        SCOPED_TRACE(verb);
        std::vector<std::string> arguments = {verb, (folder / "invoice.docx").string(), "--queue",
                                              (folder / "missing.json").string()};
        if (verb == "fill") {
            arguments.insert(arguments.end(), {"--out", (folder / "filled.docx").string()});
        }
        const auto result = run_tool(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr("\"【無此列】\": the marker stands nowhere"));
        // Nothing may reach standard output before the failure, so a caller that reads it never
        // gets half a listing.
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "filled.docx"));
}

// "--queue -" reads the queue from standard input, and after "--" a template may be named like
// an option; the same for every verb that takes a queue.
TEST(FillTool, QueueFromStandardInputAndATemplateNamedLikeAnOptionAfterTheEnd) {
    ScratchFolder folder;
    // The copy's name begins with two dashes, which matters only when it is passed as a relative
    // name: a full path would begin with a slash and never look like an option.
    std::filesystem::copy_file(fixture("fill-body.docx"), folder / "--模板.docx");
    const std::string queue = R"([{"old": "【客戶名稱】", "new": "王小明"}])";
    const std::string tool = std::string(KESTRUNE_BIN_DIR) + "/docweave";
    const struct {
        std::vector<std::string> arguments;
        std::string printed;  // a part of what standard output must hold
    } cases[] = {
        {{"fill", "--queue", "-", "--out", "填好.docx", "--", "--模板.docx"}, ""},
        {{"check", "--queue", "-", "--", "--模板.docx"}, "【客戶名稱】"},
        {{"text", "--queue", "-", "--", "--模板.docx"}, "買受人：【客戶名稱】。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::vector<std::string> argv = {tool};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Each run starts inside the scratch folder, so the relative template and output names
        // resolve there, and each gets the queue text afresh on its standard input.
        const auto result = kestrune::testing::run_program(
            kestrune::testing::in_folder(folder.path(), argv), queue);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.out, HasSubstr(c.printed));
    }
    // The first case wrote this file under a relative --out, so it must be found in the scratch
    // folder.
    auto filled = wordml::WordDocument::open(folder / "填好.docx");
    EXPECT_EQ(paragraphs(filled)[0].text(), "買受人：王小明。");
    // Without "--" the name is an option the verb does not know.
    const auto refused = run_tool({"text", "--模板.docx"});
    // The refusal comes from reading the arguments, before any file is looked for, hence status 2
    // and a message about the option.
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("docweave text: unknown option --模板.docx"));
    // A queue on standard input is checked like one in a file: a bad one fails, naming it.
    const auto bad = kestrune::testing::run_program(
        kestrune::testing::in_folder(
            folder.path(), {tool, "fill", "--queue", "-", "--out", "壞.docx", "--", "--模板.docx"}),
        "[{\"old\": 1}]");
    // The arguments are in order here and only the queue's content is wrong, a number where "old"
    // needs text, so the status is 1 and not 2.
    EXPECT_EQ(bad.status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "壞.docx"));
}

}  // namespace
}  // namespace docweave::test
