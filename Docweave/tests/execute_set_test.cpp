// execute_set on real templates: each case queues replacements on a fixture (see
// tests/data/make_fill_fixtures.py for the paragraph and cell of each case), fills it, saves it
// and checks the saved file.
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/package/package.h"
#include "Docweave/placeholder_text.h"
#include "Docweave/tests/fill_fixture.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::test {
namespace {

namespace xml = wordml::xml;
using wordml::Length;
using wordml::ParagraphAlignment;
using wordml::RgbColor;

using Document = Docweave::Document;

// Paragraph indexes of fill-body.docx.
enum Body {
    kSplitRuns = 0,
    kTwoPlaceholders = 1,
    kPageMarkerValue = 2,
    kHeldPageBreak = 3,
    kTracked = 4,
    kLineFeedValue = 5,
    kLongerHoldsShorter = 6,
    kRepeated = 7,
    kUntouchedTab = 8,
    kLineBreakAndTab = 9,
    kStyled = 10,
    kSelfContaining = 11,
    kLineFeedThenSecond = 12,
};

class BodyPass : public ::testing::Test {
  protected:
    wordml::WordDocument fill() {
        document->execute_set();
        return save_and_reopen(*document, folder / "filled.docx");
    }
    ScratchFolder folder;
    std::unique_ptr<Document> document = open_document(fixture("fill-body.docx"));
};

TEST_F(BodyPass, PlaceholderSplitOverRunsInDifferentFontsBecomesOneRunOfItsSettings) {
    document->set("【客戶名稱】", "王小明");
    auto filled = fill();
    const auto p = paragraphs(filled)[kSplitRuns];
    ASSERT_EQ(p.runs().size(), 1u);
    EXPECT_EQ(p.text(), "買受人：王小明。");
    const auto run = p.runs()[0];
    EXPECT_EQ(run.latin_font(), "Calibri");
    EXPECT_EQ(run.east_asian_font(), "標楷體");
    EXPECT_EQ(run.size(), Length::pt(8));
    EXPECT_EQ(run.color(), std::nullopt);
    EXPECT_FALSE(
        xml::child(run.names(), xml::child(run.names(), run.node(), xml::kW, "rPr"), xml::kW, "b"))
        << "the bold of the text around the placeholder is gone with its run";
    EXPECT_EQ(p.alignment(), ParagraphAlignment::center);
}

TEST_F(BodyPass, EveryPlaceholderOfAParagraphIsAppliedAndTheLaterFormattingWins) {
    document->set(
        "【甲】", "A",
        {.new_font_size = Length::pt(10), .left_indent = 12, .font_color = {{255, 0, 0}}});
    document->set("【乙】", "B", {.new_font_size = Length::pt(14)});
    auto filled = fill();
    const auto p = paragraphs(filled)[kTwoPlaceholders];
    EXPECT_EQ(p.text(), "A與B");
    ASSERT_EQ(p.runs().size(), 1u);
    EXPECT_EQ(p.runs()[0].size(), Length::pt(14));
    EXPECT_EQ(p.runs()[0].color(), std::nullopt) << "runs are rebuilt for the later placeholder";
    EXPECT_EQ(p.left_indent(), Length::pt(12)) << "paragraph settings of the earlier one stay";

    // every occurrence of one placeholder, the text between and behind kept
    const auto repeated = paragraphs(filled)[kRepeated];
    EXPECT_EQ(repeated.text(), "A、A、尾");
    EXPECT_EQ(repeated.runs()[0].color(), RgbColor::from_components(255, 0, 0));
    EXPECT_EQ(repeated.runs()[0].size(), Length::pt(10));
}

TEST_F(BodyPass, PageBreakMarkersBecomePageBreaksBetweenRuns) {
    document->set("【分頁】", "A$$$page$$$B");
    document->set("【丙】", "C");
    auto filled = fill();
    const auto all = paragraphs(filled);

    const auto marker = all[kPageMarkerValue];
    const auto runs = marker.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text(), "分頁前A");
    EXPECT_TRUE(has_page_break(runs[0]));
    EXPECT_EQ(runs[1].text(), "B分頁後");
    EXPECT_FALSE(has_page_break(runs[1]));
    EXPECT_EQ(runs[1].size(), Length::pt(8)) << "every piece carries the settings";

    const auto held = all[kHeldPageBreak];
    EXPECT_EQ(Document::get_accepted_text(held), "前C$$$page$$$後");
    ASSERT_EQ(held.runs().size(), 2u);
    EXPECT_TRUE(has_page_break(held.runs()[0]));
}

TEST_F(BodyPass, TrackedChangesAreAcceptedInARebuiltParagraph) {
    document->set("【丁】", "D");
    auto filled = fill();
    const auto p = paragraphs(filled)[kTracked];
    EXPECT_EQ(p.text(), "插入D");
    EXPECT_THAT(markup(p.node()), ::testing::Not(::testing::HasSubstr(":ins")));
    EXPECT_THAT(markup(p.node()), ::testing::Not(::testing::HasSubstr(":del")));
}

TEST_F(BodyPass, LineFeedsOfValuesBecomeLineBreaksAndSurviveALaterPlaceholder) {
    document->set("【多行】", "一\n二");
    document->set("【換行甲】", "三\n四");
    document->set("【換行乙】", "五");
    auto filled = fill();
    const auto all = paragraphs(filled);
    ASSERT_EQ(all[kLineFeedValue].runs().size(), 1u);
    EXPECT_TRUE(has_line_break(all[kLineFeedValue].runs()[0]));
    EXPECT_EQ(all[kLineFeedValue].text(), "一\n二");
    EXPECT_EQ(all[kLineFeedThenSecond].text(), "三\n四與五");
}

TEST_F(BodyPass, TemplateLineBreaksAndTabsStayWhereTheAcceptedTextHasNone) {
    document->set("【戊】", "E");
    auto filled = fill();
    const auto all = paragraphs(filled);
    EXPECT_EQ(Document::get_accepted_text(all[kLineBreakAndTab]), "上下E尾");
    EXPECT_EQ(all[kLineBreakAndTab].text(), "上\n下E\t尾") << "kept at their places";
    EXPECT_EQ(all[kUntouchedTab].text(), "不變\t文字") << "a paragraph without placeholder stays";
}

TEST_F(BodyPass, ShorterPlaceholderCoveredByALongerOnesValueLeavesTheTextAlone) {
    document->set("【名稱】", "甲公司", {.new_font_size = Length::pt(11)});
    document->set("名稱", "乙", {.new_font_size = Length::pt(20)});
    auto filled = fill();
    const auto p = paragraphs(filled)[kLongerHoldsShorter];
    EXPECT_EQ(p.text(), "客戶：甲公司");
    EXPECT_EQ(p.runs()[0].size(), Length::pt(11));
}

TEST_F(BodyPass, ParagraphPropertiesTheSettingsDoNotTouchStay) {
    document->set("【己】", "F");
    auto filled = fill();
    const auto p = paragraphs(filled)[kStyled];
    const auto& names = p.names();
    const auto properties = xml::child(names, p.node(), xml::kW, "pPr");
    EXPECT_EQ(xml::attribute_value(names, xml::child(names, properties, xml::kW, "pStyle"), xml::kW,
                                   "val"),
              "Heading1");
    EXPECT_EQ(xml::attribute_value(names, xml::child(names, properties, xml::kW, "spacing"),
                                   xml::kW, "before"),
              "480");
    EXPECT_EQ(p.left_indent(), Length::twips(720)) << "no left_indent queued: the template's";
    EXPECT_EQ(p.exact_line_spacing(), std::nullopt);
    EXPECT_EQ(p.alignment(), ParagraphAlignment::center) << "the default alignment is written";
}

TEST_F(BodyPass, IndentSpacingAlignmentAndColourAreWrittenWhenGiven) {
    document->set("【己】", "F",
                  {.new_font_name = "Arial",
                   .new_font_name_Chinese = "Microsoft JhengHei",
                   .new_font_size = Length::pt(13),
                   .new_alignment = ParagraphAlignment::justify,
                   .left_indent = 18,
                   .line_spacing = 22.5,
                   .font_color = {{0, 128, 255}}});
    auto filled = fill();
    const auto p = paragraphs(filled)[kStyled];
    const auto run = p.runs().at(0);
    EXPECT_EQ(run.latin_font(), "Arial");
    EXPECT_EQ(xml::attribute_value(
                  run.names(),
                  xml::child(run.names(), xml::child(run.names(), run.node(), xml::kW, "rPr"),
                             xml::kW, "rFonts"),
                  xml::kW, "hAnsi"),
              "Arial");
    EXPECT_EQ(run.east_asian_font(), "Microsoft JhengHei");
    EXPECT_EQ(run.size(), Length::pt(13));
    EXPECT_EQ(run.color(), RgbColor::from_components(0, 128, 255));
    EXPECT_EQ(p.alignment(), ParagraphAlignment::justify);
    EXPECT_EQ(p.left_indent(), Length::pt(18));
    EXPECT_EQ(p.exact_line_spacing(), Length::pt(22.5));
}

TEST_F(BodyPass, AValueHoldingItsOwnPlaceholderIsInsertedOncePerCall) {
    document->set("【自】", "前【自】後");
    document->execute_set();
    EXPECT_EQ(document->doc->body().paragraphs()[kSelfContaining].text(), "前【自】後");
    document->execute_set();  // the queue stays: a second call applies the value again
    EXPECT_EQ(document->doc->body().paragraphs()[kSelfContaining].text(), "前前【自】後後");
}

TEST_F(BodyPass, NothingChangesForAnEmptyQueueAnAbsentOrAnEmptyPlaceholder) {
    const std::string before = markup(document->doc->main_part());
    document->execute_set();
    EXPECT_EQ(markup(document->doc->main_part()), before);
    document->set("【不存在】", "X");
    document->execute_set();
    EXPECT_EQ(markup(document->doc->main_part()), before);
    document->set("", "X");
    document->execute_set();
    EXPECT_EQ(markup(document->doc->main_part()), before) << "the empty placeholder marks no spot";
}

TEST_F(BodyPass, HeadersAndNestedTablesAreLeftAlone) {
    document->set("【甲】", "A");
    fill();
    const auto original = Package::open(fixture("fill-body.docx"));
    const auto saved = Package::open(folder / "filled.docx");
    EXPECT_EQ(saved.read_part("word/header1.xml"), original.read_part("word/header1.xml"));
    const auto main = saved.read_part("word/document.xml");
    EXPECT_THAT(main, ::testing::HasSubstr("內【甲】"));
    EXPECT_THAT(main, ::testing::HasSubstr("外【乙】"));
}

TEST_F(BodyPass, ARejectedSettingStopsTheWalkWithoutRollingBack) {
    document->set("【客戶名稱】", "王");
    document->set("【甲】", "A", {.font_color = {{300, 0, 0}}});
    EXPECT_THROW(document->execute_set(), DocweaveError);
    const auto all = document->doc->body().paragraphs();
    EXPECT_EQ(all[kSplitRuns].text(), "買受人：王。") << "earlier paragraphs stay rewritten";
    EXPECT_EQ(all[kTwoPlaceholders].text(), "A與【乙】") << "the failing one is left half-built";
    EXPECT_EQ(all[kRepeated].text(), "【甲】、【甲】、尾") << "later ones are not reached";
}

TEST(ExecuteSet, FailsBeforeTouchingAnythingWithoutAnOpenTemplate) {
    Document document;
    document.set("【甲】", "A");
    EXPECT_THROW(document.execute_set(), DocweaveError);
}

// ---- table pass, fill-table.docx ----

class TablePass : public ::testing::Test {
  protected:
    wordml::WordDocument fill() {
        document->execute_set();
        return save_and_reopen(*document, folder / "filled.docx");
    }
    ScratchFolder folder;
    std::unique_ptr<Document> document = open_document(fixture("fill-table.docx"));
};

TEST_F(TablePass, CellWithTwoPlaceholdersEndsWithTheLaterSettings) {
    document->set("【甲】", "A", {.new_font_size = Length::pt(10), .font_color = {{255, 0, 0}}});
    document->set("【乙】", "B",
                  {.new_font_size = Length::pt(14), .new_alignment = ParagraphAlignment::right});
    auto filled = fill();
    const auto cell = first_table(filled).cell(0, 0);
    EXPECT_EQ(cell.text(), "AB");
    ASSERT_EQ(cell.paragraphs().size(), 1u);
    const auto runs = cell.paragraphs()[0].runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].size(), Length::pt(14));
    EXPECT_EQ(runs[0].color(), std::nullopt);
    EXPECT_EQ(cell.paragraphs()[0].alignment(), ParagraphAlignment::right);
}

TEST_F(TablePass, PageMarkerStaysLiteralAndParagraphsBecomeLineBreaks) {
    document->set("【分頁】", "A$$$page$$$B");
    document->set("【丙】", "C");
    auto filled = fill();
    const auto table = first_table(filled);
    EXPECT_EQ(table.cell(0, 1).text(), "A$$$page$$$B");
    EXPECT_FALSE(has_page_break(table.cell(0, 1).paragraphs()[0].runs()[0]));
    const auto two = table.cell(0, 2);
    ASSERT_EQ(two.paragraphs().size(), 1u);
    EXPECT_EQ(two.text(), "第一段\nC");
    EXPECT_TRUE(has_line_break(two.paragraphs()[0].runs()[0]));
}

TEST_F(TablePass, MergedCellsAreFilledOnceWhateverTheySpan) {
    document->set("【合併】", "X【合併】");
    document->set("【縱】", "Y【縱】");
    auto filled = fill();
    const auto table = first_table(filled);
    EXPECT_EQ(table.rows()[1].cells().size(), 3u) << "listed once per grid column";
    EXPECT_EQ(table.cell(1, 0).text(), "X【合併】");
    EXPECT_EQ(table.cell(2, 0).text(), "Y【縱】");
    EXPECT_EQ(table.cell(3, 0), table.cell(2, 0));
}

TEST_F(TablePass, RemarkMarkerSplitsTheRunIntoARemarkRunOfItsOwnSize) {
    document->set("【備註】", "主文__remark__附註",
                  {.new_font_size = Length::pt(12),
                   .font_color = {{0, 0, 255}},
                   .remark_new_font_size = Length::pt(8)});
    document->set("【多備註】", "a__remark__b__remark__c", {.remark_new_font_size = Length::pt(6)});
    document->set("【丙】", "C");
    auto filled = fill();
    const auto table = first_table(filled);

    const auto runs = table.cell(2, 1).paragraphs().at(0).runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text(), "主文");
    EXPECT_EQ(runs[0].size(), Length::pt(12));
    EXPECT_EQ(runs[1].text(), "附註");
    EXPECT_EQ(runs[1].size(), Length::pt(8));
    for (const auto& run : runs) {
        EXPECT_EQ(run.color(), RgbColor::from_components(0, 0, 255));
        EXPECT_EQ(run.latin_font(), "Calibri");
        EXPECT_EQ(run.east_asian_font(), "標楷體");
    }

    const auto several = table.cell(2, 2).paragraphs().at(0).runs();
    ASSERT_EQ(several.size(), 2u);
    EXPECT_EQ(several[0].text(), "a");
    EXPECT_EQ(several[1].text(), "bc") << "text behind a second marker stays in the remark";
    EXPECT_EQ(several[1].size(), Length::pt(6));

    EXPECT_EQ(table.cell(0, 2).paragraphs().at(0).runs().size(), 1u) << "no marker, no remark";
}

TEST_F(TablePass, ValueHoldingALaterPlaceholderAndNestedTablesAreNotFilledAgain) {
    document->set("【甲】", "A");
    document->set("【鏈】", "【甲】");
    auto filled = fill();
    const auto table = first_table(filled);
    EXPECT_EQ(table.cell(3, 1).text(), "【甲】");
    const auto nested = xml::descendants(table.names(), table.cell(3, 2).node(), xml::kW, "tbl");
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(wordml::Table(table.part(), nested[0]).cell(0, 0).text(), "內【甲】");
}

}  // namespace

// Both ways of finding which placeholders a text holds must agree with searching the text for
// each placeholder on its own, for short queues and for queues long enough that the size-chosen
// method is the one pass.
TEST(PlaceholderScan, AgreesWithSearchingEachPlaceholder) {
    std::vector<std::string> long_queue;
    for (std::size_t i = 0; i < PlaceholderScan::kOnePassFrom; ++i) {
        long_queue.push_back("【欄位" + std::to_string(i) + "】");
    }
    struct Case {
        const char* name;
        std::vector<std::string_view> placeholders;
    };
    const std::vector<Case> queues = {
        {"mixed",
         {"【欄位01】", "【欄位02】", "【欄位01】尾", "{a}", "{a}b", "x", "", "ab", "b", "】",
          "ab"}},
        {"long", {long_queue.begin(), long_queue.end()}},
    };
    std::vector<std::string> texts = {"", "x", "a", "【欄位01】", "前【欄位02】後", "{a}", "{a}b",
                                      "{a}{a}b", "…【欄位01】尾", "ab", "【欄位0", "中文】",
                                      "【欄位199】", "【欄位1】【欄位19】",
                                      // later placeholders first, and repeated
                                      "】ab【欄位02】{a}x【欄位01】【欄位02】"};
    // and texts put together from pieces of the placeholders, where the one pass's windows
    // meet partial matches at every distance
    std::mt19937 random(7);
    const std::string_view pieces[] = {"【", "欄位", "0", "1",  "2", "9",  "】", "a",
                                       "b",  "{",    "}", "尾", "x", "中", "…"};
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (auto count = random() % 14; count > 0; --count) {
            text += pieces[random() % std::size(pieces)];
        }
        texts.push_back(std::move(text));
    }
    using Method = PlaceholderScan::Method;
    for (const auto& [name, placeholders] : queues) {
        for (const auto method : {Method::search_each, Method::one_pass, Method::by_size}) {
            const PlaceholderScan scan(placeholders, method);
            std::vector<std::size_t> found;
            for (const std::string_view text : texts) {
                scan.find_in(text, found);
                std::vector<std::size_t> expected;
                for (std::size_t i = 0; i < placeholders.size(); ++i) {
                    if (!placeholders[i].empty() &&
                        text.find(placeholders[i]) != std::string_view::npos) {
                        expected.push_back(i);
                    }
                }
                EXPECT_EQ(found, expected) << name << " queue, method " << static_cast<int>(method)
                                           << ", text \"" << text << "\"";
            }
        }
    }
}

}  // namespace docweave::test
