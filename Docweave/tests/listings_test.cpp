// show_execute_set and show_all_text: a table of paragraph texts and queues with the listing
// they must give, and the write-back on a real template.
#include <ostream>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/tests/fill_fixture.h"

namespace docweave::test {
namespace {

using Document = Docweave::Document;
using Listing = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Call it only after a listing was made: value() throws while check_dict is unset. The pairs keep
// the order in which check_dict yields its entries, which the expected listings rely on.
Listing listing_of(const Document& document) {
    Listing out;
    for (const auto& [placeholder, record] : document.check_dict.value()) {
        out.emplace_back(placeholder, record.text);
    }
    return out;
}

// One row of the table below: paragraphs become the template, queue is set in its order, and
// expected is what check_dict must then hold. A placeholder with nothing to list is left out of
// expected altogether, not given an empty list.
struct ListingCase {
    const char* name;
    std::vector<std::string> paragraphs;
    std::vector<std::pair<std::string, std::string>> queue;  // placeholder, replacement
    bool specify_range;
    Listing expected;
};

// GoogleTest finds this overload by the argument's type; without it a failing case would be shown
// as raw bytes.
void PrintTo(const ListingCase& c, std::ostream* out) {
    *out << c.name;
}

class ShowExecuteSet : public ::testing::TestWithParam<ListingCase> {};

// The queue is only set, never executed, so the listing is judged against the paragraph texts
// exactly as the case gives them.
TEST_P(ShowExecuteSet, ListsParagraphsWherePlaceholdersStillStand) {
    const auto& c = GetParam();
    ScratchFolder folder;
    write_paragraph_document(folder / "template.docx", c.paragraphs);
    auto document = open_document(folder / "template.docx");
    for (const auto& [placeholder, replacement] : c.queue) {
        document->set(placeholder, replacement);
    }
    document->show_execute_set(c.specify_range);
    EXPECT_EQ(listing_of(*document), c.expected);
}

// A placeholder that is merely part of its own finished replacement does not count. With 王 → 王先生,
// "王先生與王先生" is left out, while "王先生與王" is listed for its last 王. With a range, listing begins at
// the first paragraph holding the replacement: for 【A】 → 甲 that is "甲與【A】", so "【A】前" is passed
// over, and 【符號說明】 ends it. Each placeholder has its own range: 甲 stands nowhere in the last range
// case, so only 【B】, whose range opens at 乙, gets an entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowExecuteSet,
    ::testing::Values(
        ListingCase{"empty_queue", {"【A】"}, {}, false, {}},
        ListingCase{"replacement_without_placeholder",
                    {"【A】一", "二", "【A】三【A】"},
                    {{"【A】", "甲"}},
                    false,
                    {{"【A】", {"【A】一", "【A】三【A】"}}}},
        ListingCase{"replacement_extends_placeholder",
                    {"王先生與王先生", "王先生與王", "王"},
                    {{"王", "王先生"}},
                    false,
                    {{"王", {"王先生與王", "王"}}}},
        ListingCase{"placeholder_inside_replacement",
                    {"前xB後", "xB與B", "B"},
                    {{"B", "xB"}},
                    false,
                    {{"B", {"xB與B", "B"}}}},
        ListingCase{"covered_by_a_longer_placeholders_replacement",
                    {"[ab]Y", "ab與[ab]Y", "[ab]Y與ab", "[ab]"},
                    {{"ab", "abX"}, {"[ab]", "[ab]Y"}},
                    false,
                    {{"ab", {"[ab]Y與ab", "[ab]"}}, {"[ab]", {"[ab]"}}}},
        ListingCase{"one_paragraph_under_several_placeholders",
                    {"【A】與【B】"},
                    {{"【A】", "甲"}, {"【B】", "乙"}},
                    false,
                    {{"【A】", {"【A】與【B】"}}, {"【B】", {"【A】與【B】"}}}},
        ListingCase{"range_starts_at_the_replacement_and_stops_at_the_stop_text",
                    {"【A】前", "甲與【A】", "【A】後", "【符號說明】【A】", "【A】說明後"},
                    {{"【A】", "甲"}},
                    true,
                    {{"【A】", {"甲與【A】", "【A】後"}}}},
        ListingCase{"stop_text_without_range_changes_nothing",
                    {"【A】前", "【符號說明】【A】"},
                    {{"【A】", "甲"}},
                    false,
                    {{"【A】", {"【A】前", "【符號說明】【A】"}}}},
        ListingCase{"range_per_placeholder",
                    {"【A】一", "乙", "【A】【B】二"},
                    {{"【A】", "甲"}, {"【B】", "乙"}},
                    true,
                    {{"【B】", {"【A】【B】二"}}}},
        ListingCase{"empty_placeholder_is_never_listed", {"a", "", "b"}, {{"", "x"}}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// GoogleTest builds a new fixture object for each test, so a queue set or text written back in one
// test is not seen by the next.
class ListingOnTemplate : public ::testing::Test {
  protected:
    ScratchFolder folder;
    std::unique_ptr<Document> document = open_document(fixture("fill-listing.docx"));
};

TEST_F(ListingOnTemplate, WritesBackAcceptedTextAndListsOnlyBodyParagraphs) {
    document->set("【名稱】", "甲公司");
    document->show_execute_set();
    // The table cell also holds 【名稱】 but is missing here, since only body paragraphs are listed.
    // Without a range, the paragraph after the stop text is listed too.
    EXPECT_EQ(listing_of(*document),
              (Listing{{"【名稱】",
                        {"甲方【名稱】，乙方王小明", "插入【名稱】",
                         "第一頁$$$page$$$第二頁【名稱】", "【名稱】在說明之後"}}}));
    // Saving after the listing shows that show_execute_set changed the document itself: accepted
    // text replaced the tracked insertion and the page break.
    auto saved = save_and_reopen(*document, folder / "listed.docx");
    const auto all = paragraphs(saved);
    EXPECT_THAT(markup(all[2].node()), ::testing::Not(::testing::HasSubstr(":ins")));
    EXPECT_EQ(all[3].text(), "第一頁$$$page$$$第二頁【名稱】");
    EXPECT_FALSE(has_page_break(all[3].runs().at(0))) << "the break became the marker's text";
    // The cell still shows its placeholder, so listing neither looked into the table nor carried
    // out the queued replacement.
    EXPECT_EQ(first_table(saved).cell(0, 0).text(), "表內【名稱】");
    EXPECT_EQ(document->replace_value.size(), 1u) << "the queue is left as it is";
}

// A range opens at a paragraph that already holds the replacement. 甲公司 stands nowhere in this
// template, so no range opens and the listing is set but empty.
TEST_F(ListingOnTemplate, RangeWithoutAnyReplacementInPlaceListsNothing) {
    document->set("【名稱】", "甲公司");
    document->show_execute_set(true);
    EXPECT_TRUE(document->check_dict->empty());
}

// No queue is needed here. The result has one entry per body paragraph, the empty last one
// included, and the table's text is absent.
TEST_F(ListingOnTemplate, ShowAllTextReturnsTheWrittenBackTexts) {
    EXPECT_EQ(document->show_all_text(),
              (std::vector<std::string>{"目錄", "甲方【名稱】，乙方王小明", "插入【名稱】",
                                        "第一頁$$$page$$$第二頁【名稱】", "【符號說明】",
                                        "【名稱】在說明之後", ""}));
    // Index 3 is read from the open document after the call, so the returned text and the text now
    // in the tree are compared on the same paragraph.
    EXPECT_EQ(Document::get_accepted_text(document->doc->body().paragraphs()[3]),
              "第一頁$$$page$$$第二頁【名稱】");
}

TEST(Listings, FailWithoutAnOpenTemplateAndLeaveAnEmptyListing) {
    Document document;
    document.set("【名稱】", "甲");
    EXPECT_THROW(document.show_execute_set(), DocweaveError);
    // The listing is set even though the call threw, so a caller that reads check_dict after a
    // failure finds an empty map and not an unset optional.
    ASSERT_TRUE(document.check_dict.has_value());
    EXPECT_TRUE(document.check_dict->empty());
    EXPECT_THROW(document.show_all_text(), DocweaveError);
}

}  // namespace
}  // namespace docweave::test
