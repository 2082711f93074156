// The settings queue in JSON: what each key becomes, and the errors that name entry and key.
#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/package/error.h"
#include "Docweave/queue_json.h"

namespace docweave {
namespace {

using wordml::Length;
using wordml::ParagraphAlignment;

// Covers both directions of the JSON interface: parse_queue_json turns text into queue entries
// with old text, new text and options, and check_dict_json turns a document's check_dict into
// text. The parser is tested for units, order, null and number handling, and for leaving value
// ranges alone. A table of malformed inputs then checks that the DocweaveError names the entry and
// the key at fault.
TEST(QueueJson, ReadsEveryOptionWithItsUnit) {
    // The unknown key has an array as its value, to show that keys the parser does not know are
    // passed over whatever they hold.
    const auto queue = parse_queue_json(R"([
        {"old": "【甲】", "new": "王小明", "new_font_name": "Arial",
         "new_font_name_Chinese": "Microsoft JhengHei", "new_font_size": 12.5,
         "new_alignment": "justify", "left_indent": 18, "line_spacing": 20.5,
         "font_color": [255, 0, 16], "remark_new_font_size": 6, "image_path": "a.png",
         "image_height": 2, "image_width": 4.5, "image_fixed_ratio": false, "unknown": [1]}
    ])");
    ASSERT_EQ(queue.size(), 1u);
    const auto& o = queue[0].options;
    EXPECT_EQ(queue[0].old_text, "【甲】");
    EXPECT_EQ(queue[0].new_text, "王小明");
    EXPECT_EQ(o.new_font_name, "Arial");
    EXPECT_EQ(o.new_font_name_Chinese, "Microsoft JhengHei");
    // Font sizes are read as points and become a Length, whereas the indent, the line spacing and
    // the picture's sides below stay plain numbers.
    EXPECT_EQ(o.new_font_size, Length::pt(12.5));
    EXPECT_EQ(o.new_alignment, ParagraphAlignment::justify);
    EXPECT_EQ(o.left_indent, 18);
    EXPECT_EQ(o.line_spacing, 20.5);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(o.font_color, (ColorComponents{255, 0, 16}));
    EXPECT_EQ(o.remark_new_font_size, Length::pt(6));
    EXPECT_EQ(o.image_path, "a.png");
    EXPECT_EQ(o.image_height, 2);
    EXPECT_EQ(o.image_width, 4.5);
    EXPECT_EQ(o.image_fixed_ratio, false);
}

TEST(QueueJson, KeepsQueueOrderTakesNumbersInTextFormAndNullAsNotGiven) {
    const auto queue = parse_queue_json(R"([
        {"old": 5, "new": 7.5},
        {"old": "b", "new": "", "new_font_size": null, "font_color": null},
        {"old": "a", "new": -3}
    ])");
    ASSERT_EQ(queue.size(), 3u);
    // Numbers are accepted for old and new and become their text, so 5 is the placeholder "5" with
    // no decimals added.
    EXPECT_EQ(queue[0].old_text, "5");
    EXPECT_EQ(queue[0].new_text, "7.5");
    EXPECT_EQ(queue[1].old_text, "b");
    // A null gives the same result as leaving the key out, not an error about the type.
    EXPECT_EQ(queue[1].options.new_font_size, std::nullopt);
    EXPECT_EQ(queue[1].options.font_color, std::nullopt);
    EXPECT_EQ(queue[2].new_text, "-3");
    EXPECT_TRUE(parse_queue_json("[]").empty());
}

TEST(QueueJson, LeavesValueRangesToTheExecutor) {
    const auto queue = parse_queue_json(R"([{"old": "a", "new": "b", "font_color": [300, 0, 0]}])");
    // 300 does not fit a colour component, yet it passes through unchanged; only the shape, three
    // integers, matters at this stage.
    EXPECT_EQ(queue[0].options.font_color, (ColorComponents{300, 0, 0}));
}

// Each string in message_holds must occur somewhere in the message; their order there is not
// checked.
struct BadQueue {
    const char* name;
    const char* json;
    std::vector<const char*> message_holds;
};

void PrintTo(const BadQueue& c, std::ostream* out) {
    *out << c.name;
}

class QueueJsonError : public ::testing::TestWithParam<BadQueue> {};

TEST_P(QueueJsonError, NamesTheEntryAndTheKey) {
    const auto& c = GetParam();
    try {
        parse_queue_json(c.json);
        // Leaves the test body as a fatal failure. It throws nothing, so the handler below doesn't
        // see it.
        FAIL() << "no error for " << c.json;
    } catch (const DocweaveError& error) {
        for (const char* part : c.message_holds) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(part));
        }
    }
}

// Entries count from 0, so a fault in the second one is reported as "entry 1". The first three
// rows fail before any entry is read and name none; 1e320 is above the largest double, about
// 1.8e308, and is refused rather than turned into infinity.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueueJsonError,
    ::testing::Values(
        BadQueue{"not_json", R"([{"old": "a",)", {"not valid JSON"}},
        BadQueue{"number_beyond_double",
                 R"([{"old": "a", "new": "b", "new_font_size": 1e320}])",
                 {"number too large", "1e320"}},
        BadQueue{"not_an_array", R"({"old": "a", "new": "b"})", {"array", "object"}},
        BadQueue{"entry_not_an_object", R"([{"old": "a", "new": "b"}, "c"])", {"entry 1"}},
        BadQueue{"missing_old", R"([{"new": "b"}])", {"entry 0", "\"old\"", "missing"}},
        BadQueue{"new_is_an_array",
                 R"([{"old": "a", "new": ["b"]}])",
                 {"entry 0", "\"new\"", "text or a number"}},
        BadQueue{"size_as_text",
                 R"([{"old": "a", "new": "b"}, {"old": "c", "new": "d",
                 "new_font_size": "12pt"}])",
                 {"entry 1", "\"new_font_size\"", "points", "\"12pt\""}},
        BadQueue{"unknown_alignment",
                 R"([{"old": "a", "new": "b", "new_alignment": "middle"}])",
                 {"entry 0", "\"new_alignment\"", "\"justify\""}},
        BadQueue{"colour_of_two",
                 R"([{"old": "a", "new": "b", "font_color": [1, 2]}])",
                 {"entry 0", "\"font_color\"", "three integers"}},
        BadQueue{"colour_with_text",
                 R"([{"old": "a", "new": "b", "font_color": [1, 2, "3"]}])",
                 {"\"font_color\""}},
        BadQueue{"colour_with_fraction",
                 R"([{"old": "a", "new": "b", "font_color": [1, 2, 3.5]}])",
                 {"\"font_color\""}},
        BadQueue{"ratio_as_text",
                 R"([{"old": "a", "new": "b", "image_fixed_ratio": "yes"}])",
                 {"entry 0", "\"image_fixed_ratio\"", "true or false"}},
        BadQueue{"width_as_text",
                 R"([{"old": "a", "new": "b", "image_width": "4"}])",
                 {"\"image_width\"", "inches"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckDictJson, KeepsTheListingsOrderAndIsEmptyBeforeAnyListing) {
    Docweave::Document document;
    // No listing has been made yet, so check_dict is still unset, and that gives an empty object
    // rather than an error.
    EXPECT_EQ(check_dict_json(document), "{}");
    // Stands in for a listing: the record has to exist before put can be called on it.
    document.check_dict.emplace();
    document.check_dict->put("【乙】", CheckRecord{{"x【乙】"}});
    document.check_dict->put("【甲】", CheckRecord{{"【甲】", "y【甲】"}});
    // The exact text pins an indent of two spaces, Chinese characters written as they are instead
    // of as escapes, and no newline at the end.
    EXPECT_EQ(
        check_dict_json(document),
        "{\n  \"【乙】\": {\n    \"text\": [\n      \"x【乙】\"\n    ]\n  },\n"
        "  \"【甲】\": {\n    \"text\": [\n      \"【甲】\",\n      \"y【甲】\"\n    ]\n  }\n}");
}

}  // namespace
}  // namespace docweave
