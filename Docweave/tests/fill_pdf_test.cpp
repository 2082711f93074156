// A filled template opens in LibreOffice: converted to PDF by a real `soffice --headless`, its
// text (pdftotext) shows the values, and a page-break marker gives a new page.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/tests/fill_fixture.h"
#include "office_setup.h"

namespace docweave::test {
namespace {

using ::testing::HasSubstr;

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

TEST(FilledTemplateInLibreOffice, pdf_shows_the_replaced_values) {
    ScratchFolder folder;
    auto document = open_document(fixture("fill-body.docx"));
    document->set("【客戶名稱】", "王小明", {.new_font_size = wordml::Length::pt(12)});
    document->set("【甲】", "甲方代表");
    document->set("【分頁】", "第一頁末$$$page$$$第二頁首");
    document->set("【丁】", "已接受");
    document->execute_set();
    document->doc->save(folder / "filled.docx");

    const auto profile = folder / "profile";
    leafpress::seed_profile(profile,
                            leafpress::office_product_version("/usr/lib/libreoffice/program"));
    const std::string convert = "soffice -env:UserInstallation=" + leafpress::file_url(profile) +
                                " --headless --convert-to pdf --outdir '" + folder.path().string() +
                                "' '" + (folder / "filled.docx").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(run(convert), 0);
    ASSERT_EQ(run("pdftotext '" + (folder / "filled.pdf").string() + "' '" +
                  (folder / "filled.txt").string() + "'"),
              0);
    const std::string text = read_all(folder / "filled.txt");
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

}  // namespace
}  // namespace docweave::test
