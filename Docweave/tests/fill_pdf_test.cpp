// A filled template opens in LibreOffice: converted to PDF by a real `soffice --headless`, its
// text (pdftotext) shows the values, and a page-break marker gives a new page.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/tests/block_fixture.h"
#include "Docweave/tests/docx_fixture.h"
#include "Docweave/tests/fill_fixture.h"
#include "office_setup.h"

namespace docweave::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

int run(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of the PDF a real `soffice --headless` makes of `docx` (beside it).
std::string pdf_text_of(const ScratchFolder& folder, const std::filesystem::path& docx) {
    const auto profile = folder / "profile";
    leafpress::seed_profile(profile,
                            leafpress::office_product_version("/usr/lib/libreoffice/program"));
    const std::string convert = "soffice -env:UserInstallation=" + leafpress::file_url(profile) +
                                " --headless --convert-to pdf --outdir '" + folder.path().string() +
                                "' '" + docx.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(run(convert), 0);
    auto pdf = docx;
    pdf.replace_extension(".pdf");
    auto text_file = docx;
    text_file.replace_extension(".txt");
    EXPECT_EQ(run("pdftotext '" + pdf.string() + "' '" + text_file.string() + "'"), 0);
    return read_all(text_file);
}

TEST(FilledTemplateInLibreOffice, PdfShowsTheReplacedValues) {
    ScratchFolder folder;
    auto document = open_document(fixture("fill-body.docx"));
    document->set("【客戶名稱】", "王小明", {.new_font_size = wordml::Length::pt(12)});
    document->set("【甲】", "甲方代表");
    document->set("【分頁】", "第一頁末$$$page$$$第二頁首");
    document->set("【丁】", "已接受");
    document->execute_set();
    document->doc->save(folder / "filled.docx");

    const std::string text = pdf_text_of(folder, folder / "filled.docx");
    EXPECT_THAT(text, HasSubstr("買受人：王小明。"));
    EXPECT_THAT(text, HasSubstr("甲方代表與【乙】"));
    EXPECT_THAT(text, HasSubstr("分頁前第一頁末"));
    EXPECT_THAT(text, HasSubstr("插入已接受"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("刪除"))) << "the tracked deletion is accepted";
    const auto first = text.find("分頁前第一頁末");
    const auto second = text.find("第二頁首分頁後");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(text.substr(first, second - first).find('\f'), std::string::npos)
        << "the marker became a page break";
}

// A template whose main part is word/document2.xml, filled everywhere: the office shows the
// values in the body, the header, the footer, the notes and the text box, and every piece of
// text the fill had to keep (smart tag, custom XML, content control, field, hyperlink, nested
// table).
TEST(FilledTemplateInLibreOffice, PdfShowsValuesEverywhereAndTheKeptContent) {
    ScratchFolder folder;
    write_rich_document(folder / "rich.docx");
    auto document = open_document(folder / "rich.docx");
    queue_rich_values(*document);
    document->fill_scope = wordml::StoryScope::everywhere();
    document->execute_set();
    document->doc->save(folder / "filled.docx");

    // The office spaces Latin digits apart from Chinese characters: compare without blanks.
    std::string text = pdf_text_of(folder, folder / "filled.docx");
    std::erase(text, ' ');
    for (const char* expected : {"日期：2024年5月1日", "整句甲值。", "王小明", "框外甲值",
                                 "框內乙值", "第甲值章", "見網站甲值", "註甲值", "外甲值",
                                 "內【乙】", "頁首甲值", "頁尾乙值", "腳註乙值", "尾註乙值"}) {
        EXPECT_THAT(text, HasSubstr(expected)) << text;
    }
    EXPECT_THAT(text, ::testing::Not(HasSubstr("【甲】")));
}

// The shapes of write_shapes_document, filled, as the office shows them: the page break stays
// (no placeholder matched inside its marker), the caption's number is the office's own and the
// value follows it, hidden text stays out of sight, and the bound control shows the value,
// not its custom XML node's old text.
TEST(FilledTemplateInLibreOffice, PdfKeepsBreaksFieldsHiddenTextAndControls) {
    ScratchFolder folder;
    write_shapes_document(folder / "shapes.docx");
    auto document = open_document(folder / "shapes.docx");
    queue_shapes_values(*document);
    document->execute_set();
    document->doc->save(folder / "filled.docx");

    std::string text = pdf_text_of(folder, folder / "filled.docx");
    const auto page_end = text.find('\f');
    ASSERT_NE(page_end, std::string::npos);
    EXPECT_THAT(text.substr(0, page_end), HasSubstr("Before"));
    EXPECT_THAT(text.substr(0, page_end), Not(HasSubstr("After")));
    EXPECT_THAT(text.substr(page_end), HasSubstr("After"));
    EXPECT_THAT(text, Not(HasSubstr("X")));
    EXPECT_THAT(text, Not(HasSubstr("$")));
    EXPECT_THAT(text, HasSubstr("Table 1Y from 1 to 4"));
    std::erase(text, ' ');
    EXPECT_THAT(text, HasSubstr("見甲值"));
    EXPECT_THAT(text, Not(HasSubstr("密")));
    EXPECT_THAT(text, HasSubstr("王小明"));
    EXPECT_THAT(text, Not(HasSubstr("舊名")));
    EXPECT_THAT(text, HasSubstr("列乙值"));
    EXPECT_THAT(text, HasSubstr("格乙值"));
    EXPECT_THAT(text, HasSubstr("丙值"));
    EXPECT_THAT(text, Not(HasSubstr("【丙】")));
}

// An invoice filled by `docweave fill` from a queue with a repeated two-row group, a
// condition removing a row and one removing the paragraph that ends the first section: the
// office shows the records in order, each with its second row, and nothing removed.
TEST(FilledTemplateInLibreOffice, PdfShowsRepeatedRowsInOrderAndNoRemovedBlock) {
    ScratchFolder folder;
    const std::string section =
        "<w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr>";
    testing::write_docx(
        folder / "invoice.docx",
        testing::document_xml(
            p("發票") + p("VIP折扣條款【VIP】", section) + p("第二節") +
            tbl({tr({"品名", "數量"}, "<w:tblHeader/>"), tr({"【品名】", "【數量】"}),
                 tr({"說明：【說明】", ""}), tr({"贈品【贈品】", "1"}), tr({"合計", "【合計】"})}) +
            p("完")));
    kestrune::testing::write_file(folder / "queue.json", R"([
        {"old": "【合計】", "new": "9"},
        {"repeat_row": "【品名】", "rows": 2, "records": [
            {"【品名】": "烏龍茶", "【數量】": 3, "【說明】": "冷泡"},
            {"【品名】": "綠茶", "【數量】": 1, "【說明】": "熱飲"},
            {"【品名】": "紅茶", "【數量】": 5, "【說明】": "加奶"}]},
        {"keep_if": "【贈品】", "value": false, "scope": "row"},
        {"keep_if": "【VIP】", "value": false}])");
    const auto result = kestrune::testing::run_program(
        {std::string(KESTRUNE_BIN_DIR) + "/docweave", "fill", (folder / "invoice.docx").string(),
         "--queue", (folder / "queue.json").string(), "--out", (folder / "filled.docx").string()});
    ASSERT_EQ(result.status, 0) << result.err;

    std::string text = pdf_text_of(folder, folder / "filled.docx");
    std::erase(text, ' ');
    // pdftotext reads a table column by column: the records' rows in order within the name column.
    for (const char* expected : {"發票", "第二節", "品名", "合計", "9", "完"}) {
        EXPECT_THAT(text, HasSubstr(expected));
    }
    std::size_t at = 0;
    for (const char* expected :
         {"烏龍茶", "說明：冷泡", "綠茶", "說明：熱飲", "紅茶", "說明：加奶"}) {
        const auto found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " in order in " << text;
        at = found;
    }
    for (const char* removed : {"VIP", "贈品", "【"}) {
        EXPECT_THAT(text, Not(HasSubstr(removed)));
    }
}

}  // namespace
}  // namespace docweave::test
