// Docweave and Document: version, template registry, run_version, the settings queue.
#include <gtest/gtest.h>

#include "Docweave/docweave.h"
#include "docx_fixture.h"

namespace {

using docweave::Docweave;
using docweave::DocweaveError;
using docweave::ReplaceSetting;
using docweave::TextForm;
using docweave::testing::document_xml;
using docweave::testing::ScratchFolder;
using docweave::testing::write_docx;
using docweave::wordml::Length;
using docweave::wordml::ParagraphAlignment;
using Document = Docweave::Document;

// Compared with the whole captured stdout, trailing line feed included, so further output from
// run_version would fail the tests that use it.
constexpr const char* kUnknownTemplate = "word的檔案格式名稱並沒有定義\n";

// d.doc is dereferenced, so a template must be open, and its body must hold at least one
// paragraph.
std::string first_text(Document& d) {
    return d.doc->body().paragraphs().at(0).text();
}

TEST(Docweave, CarriesItsVersion) {
    EXPECT_EQ(Docweave().__version__, "v2025_01_04_001");
}

TEST(Document, StartsEmptyWithNothingOpen) {
    Document d;
    EXPECT_TRUE(d.version_path.empty());
    EXPECT_TRUE(d.replace_value.empty());
    EXPECT_FALSE(d.save_path || d.version || d.doc || d.name || d.check_dict);
}

TEST(Document, SetFillsEveryEntryWithItsDefault) {
    Document d;
    d.set("【A】", "x");
    const ReplaceSetting* s = d.replace_value.find("【A】");
    // This has to stop the test on failure, because the lines below dereference s.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->replacement, "x");
    EXPECT_EQ(s->latin_font, "Calibri");
    EXPECT_EQ(s->east_asian_font, "標楷體");
    EXPECT_EQ(s->font_size, Length::pt(8));
    EXPECT_EQ(s->alignment, ParagraphAlignment::center);
    EXPECT_FALSE(s->left_indent || s->line_spacing || s->font_color || s->image_path ||
                 s->image_height || s->image_width);
    EXPECT_EQ(s->remark.font_size, Length::pt(8));
    EXPECT_TRUE(s->image_fixed_ratio);
    EXPECT_EQ(ReplaceSetting::kKeys.front(), "替換值");
    EXPECT_EQ(ReplaceSetting::kKeys.back(), "固定圖片比例");
}

TEST(Document, SetTakesEveryOptionByName) {
    Document d;
    // Each value differs from the default checked in the test above, so an option that got lost on
    // the way would show up as its default.
    d.set("k", "v",
          {.new_font_name = "Arial",
           .new_font_name_Chinese = "Microsoft JhengHei",
           .new_font_size = Length::pt(12),
           .new_alignment = ParagraphAlignment::right,
           .left_indent = 0.0,
           .line_spacing = 18,
           .font_color = docweave::ColorComponents{300, 0, 0},
           .remark_new_font_size = Length::pt(6),
           .image_path = "",
           .image_height = 2,
           .image_width = 4,
           .image_fixed_ratio = false});
    const auto& s = *d.replace_value.find("k");
    EXPECT_EQ(s.latin_font, "Arial");
    EXPECT_EQ(s.east_asian_font, "Microsoft JhengHei");
    EXPECT_EQ(s.font_size, Length::pt(12));
    EXPECT_EQ(s.alignment, ParagraphAlignment::right);
    EXPECT_EQ(s.left_indent, 0.0);  // zero is a setting, not absence
    EXPECT_EQ(s.line_spacing, 18.0);
    EXPECT_EQ(s.font_color, (docweave::ColorComponents{300, 0, 0}));  // unchecked here
    EXPECT_EQ(s.remark.font_size, Length::pt(6));
    EXPECT_EQ(s.image_path, "");  // empty text is a setting, not absence
    EXPECT_EQ(s.image_height, 2.0);
    EXPECT_EQ(s.image_width, 4.0);
    EXPECT_FALSE(s.image_fixed_ratio);
}

TEST(Document, SecondSetReplacesTheWholeRecordAndKeepsItsPlace) {
    Document d;
    d.set("【A】", "first", {.new_font_name = "Arial", .left_indent = 5});
    d.set("【B】", "b");
    // This call names only the font size, so Arial and the indent of 5 from the first call must
    // fall back to the defaults instead of being merged in.
    d.set("【A】", "second", {.new_font_size = Length::pt(12)});
    d.set("【C】", "c");
    std::vector<std::string> order;
    for (const auto& [key, setting] : d.replace_value) {
        order.push_back(key);
    }
    // 【A】 was set again after 【B】 but keeps its first place; removing and appending it would give
    // B, A, C.
    EXPECT_EQ(order, (std::vector<std::string>{"【A】", "【B】", "【C】"}));
    ReplaceSetting expected;
    expected.replacement = "second";
    expected.font_size = Length::pt(12);
    EXPECT_EQ(*d.replace_value.find("【A】"), expected);
}

TEST(Document, NumbersBecomeTheirText) {
    Document d;
    // Integers get no decimal part, so key 5 is found as "5" and the value reads "7"; the doubles
    // in the next call follow the forms listed for NumberText.
    d.set(5, 7);
    d.set(2.5, 1e16);
    EXPECT_EQ(d.replace_value.find("5")->replacement, "7");
    EXPECT_EQ(d.replace_value.find("2.5")->replacement, "1e+16");
}

struct NumberCase {
    double value;
    const char* text;
};
// GoogleTest picks this up and prints the expected text for a failing parameter instead of its raw
// bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.text;
}
class NumberText : public ::testing::TestWithParam<NumberCase> {};
TEST_P(NumberText, AsTheCallingScriptsPrintIt) {
    EXPECT_EQ(TextForm(GetParam().value).text(), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberText,
    ::testing::Values(NumberCase{7.0, "7.0"}, NumberCase{-7.5, "-7.5"}, NumberCase{0.1, "0.1"},
                      NumberCase{0.0001, "0.0001"}, NumberCase{0.00001, "1e-05"},
                      NumberCase{123456789012345.0, "123456789012345.0"}, NumberCase{1e16, "1e+16"},
                      NumberCase{1.5e300, "1.5e+300"}, NumberCase{0.0, "0.0"}));

TEST(Document, DeleteEmptiesTheQueue) {
    Document d;
    // The first call meets a queue that was never filled, which must be allowed too.
    d.delete_();
    EXPECT_TRUE(d.replace_value.empty());
    d.set("a", "b");
    d.delete_();
    EXPECT_TRUE(d.replace_value.empty());
}

// dir comes first because the path initialisers use it and the constructor writes into it. A test
// keeps this object alive for as long as it opens the files.
struct Templates {
    ScratchFolder dir;
    std::string first = (dir / "first.docx").string();
    std::string second = (dir / "second.docx").string();
    Templates() {
        write_docx(first, document_xml("<w:p><w:r><w:t>first</w:t></w:r></w:p>"));
        write_docx(second, document_xml("<w:p><w:r><w:t>second</w:t></w:r></w:p>"));
    }
};

TEST(Document, RunVersionOpensTheLastPathRegisteredUnderTheName) {
    Templates t;
    Document d;
    d.set_word_version_path("收據", t.first);
    d.set_word_version_path("收據", t.second);
    d.run_version("收據", "/out/");
    EXPECT_EQ(d.save_path, "/out/");
    EXPECT_EQ(d.version, "收據");
    EXPECT_EQ(first_text(d), "second");
}

TEST(Document, NumericNamesMatchTheirText) {
    Templates t;
    Document d;
    // Here both sides are numbers; below, the name is registered as text and asked for as a
    // number, so both calls must reduce names to the same text.
    d.set_word_version_path(1, t.first);
    d.run_version(1);
    EXPECT_EQ(first_text(d), "first");
    d.set_word_version_path("2", t.second);
    d.run_version(2);
    EXPECT_EQ(first_text(d), "second");
    EXPECT_EQ(d.version, "2");
}

TEST(Document, UnknownTemplatePrintsTheMessageAndKeepsWhatWasOpen) {
    Templates t;
    Document d;
    ::testing::internal::CaptureStdout();
    d.run_version("nope");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kUnknownTemplate);
    // No folder was given, so the default one is stored although the lookup failed.
    EXPECT_EQ(d.save_path, "C:/Kestrune/");
    EXPECT_FALSE(d.doc || d.version);

    d.set_word_version_path("a", t.first);
    d.run_version("a", "/one/");
    ::testing::internal::CaptureStdout();
    d.run_version("b", "/two/");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kUnknownTemplate);
    // The folder is stored before the name is looked up: save_path now comes from this call, while
    // version and doc still belong to "a".
    EXPECT_EQ(d.save_path, "/two/");
    EXPECT_EQ(d.version, "a");
    EXPECT_EQ(first_text(d), "first");
}

TEST(Document, UnopenableTemplateRaisesAfterStoringFolderAndName) {
    Templates t;
    Document d;
    d.set_word_version_path("good", t.first);
    d.set_word_version_path("bad", (t.dir / "missing.docx").string());
    d.run_version("good", "/one/");
    d.set("k", "v");
    EXPECT_THROW(d.run_version("bad", "/two/"), DocweaveError);
    EXPECT_EQ(d.save_path, "/two/");
    // Unlike an unknown name, a registered one is stored before its file is opened, so version
    // says "bad" while doc is still the template opened as "good".
    EXPECT_EQ(d.version, "bad");
    EXPECT_EQ(first_text(d), "first");
    EXPECT_EQ(d.replace_value.size(), 1u);  // the queue carries over
}

TEST(Document, DrivePathsMapWhereTheTemplateIsOpened) {
    Templates t;
    // With drive C mapped to the scratch folder, C:/first.docx opens t.first. The variable must be
    // in place before run_version, which does the mapping; the registry keeps the path as given.
    setenv("KESTRUNE_DRIVE_C", t.dir.path().c_str(), 1);
    Document d;
    d.set_word_version_path("w", "C:/first.docx");
    d.run_version("w");
    unsetenv("KESTRUNE_DRIVE_C");
    EXPECT_EQ(d.version_path.at("w"), "C:/first.docx");
    EXPECT_EQ(first_text(d), "first");
}

}  // namespace
