// The receipt book read from journals as issuers leave them: every outcome, prints, damaged
// lines, two days and two buyers; and the fast line reader under it checked against the
// general one.
#include "host/book/receipt_book.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/testing/test_support.h"
#include "host/book/journal_scan.h"
#include "host/receipt/journal.h"
#include "host/receipt/request_json.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
namespace chrono = std::chrono;
using kestrune::testing::ScratchFolder;
using kestrune::testing::write_file;
using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

// Journalled as text only: the tests create no file under it, so an entry's PDF path is what the
// journal says and no proof that the file exists.
constexpr const char* kFolder = "/srv/收據";

// A "received" line of a request from `buyer` on 2026-01-`day` for `quantity` x 100 (that is the
// receipt's total), whose files are to be 202601<day>-<number>-<buyer>.
std::string received(const std::string& id, const std::string& buyer, int day, int quantity,
                     int number, const std::string& time = "2026-01-05T09:00:00+0800") {
    // The sample request supplies the remaining fields; those the book's rows depend on are
    // replaced. One item at price 100 makes the total easy to foresee: quantity 3 gives 300.
    channels::ReceiptRequest request = testing::sample_request();
    request.set("買受人", buyer);
    request.set("品名", std::vector<std::string>{"紙"});
    request.set("數量", testing::numbers({std::to_string(quantity).c_str()}));
    request.set("單件價格", testing::numbers({"100"}));
    request.set("年", channels::WholeNumber{"2026"});
    request.set("月", channels::WholeNumber{"1"});
    request.set("日", channels::WholeNumber{std::to_string(day)});
    char base[64];
    // The zero padding matters, since the book can read number and date back out of such names:
    // day 5 and number 1 give "20260105-001-". The buyer is joined on outside the fixed buffer, as
    // its length is not bounded here.
    std::snprintf(base, sizeof base, "202601%02d-%03d-", day, number);
    const std::string files = std::string(kFolder) + "/" + base + buyer;
    // dump() without an indent gives a single line, as the journal holds one entry per line.
    // Requests that take the default time all share it, so within one day their expected order
    // rests on their position in the journal.
    return Json{{"time", time},
                {"id", id},
                {"event", "received"},
                {"request", request_to_json(request)},
                {"docx", files + ".docx"},
                {"pdf", files + ".pdf"}}
        .dump();
}

// An event is tied to its request by the id alone. The keys of extra follow the three fixed ones,
// and one of the same name would replace its value.
std::string line(const std::string& id, const std::string& event, Json extra = Json::object()) {
    Json entry = {{"time", "2026-01-05T09:00:01+0800"}, {"id", id}, {"event", event}};
    for (const auto& [key, value] : extra.items()) {
        entry[key] = value;
    }
    return entry.dump();
}

// Builds the same paths as received() for the same day, number and buyer. This event is what gives
// an entry its number: a request with a "received" line alone shows none, though that line names
// the files too.
std::string issued(const std::string& id, int day, int number, const std::string& buyer) {
    char base[64];
    std::snprintf(base, sizeof base, "202601%02d-%03d-", day, number);
    const std::string files = std::string(kFolder) + "/" + base + buyer;
    return line(id, "issued", {{"docx", files + ".docx"}, {"pdf", files + ".pdf"}});
}

// What one entry must show: id, outcome, number, buyer, date (ISO), total ("" unknown).
struct Shown {
    std::string id;
    Outcome outcome;
    std::string number;
    std::string buyer;
    std::string date;
    std::string total;
};

// One journal and the book it must give. The lines go into the file in this order, and a case that
// leaves warnings out expects the reader to report nothing.
struct BookCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Shown> book;  // newest first
    std::size_t warnings = 0;
};

// In the first case b, c and d are all received with number 2, as no receipt came of b or c to use
// it up; all three show an empty number. In the second, a print event counts only where there is a
// receipt: b goes from print failed to printed, while c stays failed through its "printed" line.
std::vector<BookCase> book_cases() {
    // Where the request cannot supply a value, another source does: with its "received" line torn,
    // a takes number, buyer and date from 20260109-004-山河文具行.pdf, its total unknown; February 30
    // is no date, so the day comes from the line's time, January 8. A torn line costs a warning,
    // while blank lines, lines without id or event and the unknown "archived" cost none. Once
    // voided, a receipt stays so through later print events, and voiding a failed request changes
    // nothing.
    return {
        {"IssuedFailedInterruptedAndInProgress",
         {received("a", "山河文具行", 5, 3, 1), issued("a", 5, 1, "山河文具行"),
          received("b", "山河文具行", 5, 2, 2), line("b", "failed", {{"reason", "範本不見了"}}),
          received("c", "海角書局", 5, 1, 2), line("c", "interrupted"),
          received("d", "海角書局", 5, 4, 2)},
         {{"d", Outcome::in_progress, "", "海角書局", "2026-01-05", "400"},
          {"c", Outcome::interrupted, "", "海角書局", "2026-01-05", "100"},
          {"b", Outcome::failed, "", "山河文具行", "2026-01-05", "200"},
          {"a", Outcome::issued, "20260105-001", "山河文具行", "2026-01-05", "300"}}},
        {"PrintsFollowTheReceiptAndTheLastOneCounts",
         {received("a", "甲", 5, 1, 1), issued("a", 5, 1, "甲"),
          line("a", "print failed", {{"printer", "櫃檯"}, {"reason", "stopped"}}),
          received("b", "乙", 5, 1, 2), issued("b", 5, 2, "乙"),
          line("b", "print failed", {{"reason", "stopped"}}), line("b", "printed", {{"job", 3}}),
          received("c", "丙", 5, 1, 3), line("c", "failed", {{"reason", "x"}}),
          line("c", "printed", {{"job", 4}})},
         {{"c", Outcome::failed, "", "丙", "2026-01-05", "100"},
          {"b", Outcome::printed, "20260105-002", "乙", "2026-01-05", "100"},
          {"a", Outcome::print_failed, "20260105-001", "甲", "2026-01-05", "100"}}},
        {"TwoDaysNewestFirstWhateverTheOrderReceived",
         {received("a", "甲", 7, 1, 1), issued("a", 7, 1, "甲"), received("b", "乙", 6, 2, 1),
          issued("b", 6, 1, "乙"), received("c", "丙", 7, 3, 2), issued("c", 7, 2, "丙")},
         {{"c", Outcome::issued, "20260107-002", "丙", "2026-01-07", "300"},
          {"a", Outcome::issued, "20260107-001", "甲", "2026-01-07", "100"},
          {"b", Outcome::issued, "20260106-001", "乙", "2026-01-06", "200"}}},
        {"ADamagedLineLosesNothingAfterIt",
         {received("a", "甲", 5, 1, 1), R"({"time":"2026-01-05T09:00:00+0800","id":"a","eve)",
          received("b", "乙", 5, 2, 2), issued("b", 5, 2, "乙"), "\xff\xfe not json",
          received("c", "丙", 5, 3, 3), issued("c", 5, 3, "丙")},
         {{"c", Outcome::issued, "20260105-003", "丙", "2026-01-05", "300"},
          {"b", Outcome::issued, "20260105-002", "乙", "2026-01-05", "200"},
          {"a", Outcome::in_progress, "", "甲", "2026-01-05", "100"}},
         2},
        {"AnIssuedReceiptWhoseRequestLineIsDamagedIsReadFromItsFileName",
         {"{\"id\":\"a\",\"event\":\"rec", issued("a", 9, 4, "山河文具行")},
         {{"a", Outcome::issued, "20260109-004", "山河文具行", "2026-01-09", ""}},
         1},
        {"ARequestWithoutARealDateTakesTheDayItWasReceived",
         {Json{{"time", "2026-01-08T10:00:00+0800"},
               {"id", "a"},
               {"event", "received"},
               {"request", {{"買受人", "甲"}, {"年", 2026}, {"月", 2}, {"日", 30}}}}
              .dump(),
          line("a", "failed", {{"reason", "\"日\" 30 is out of range"}})},
         {{"a", Outcome::failed, "", "甲", "2026-01-08", ""}}},
        {"AVoidedReceiptKeepsItsNumberAndStaysVoidedWhenPrintedAgain",
         {received("a", "甲", 5, 1, 1), issued("a", 5, 1, "甲"),
          line("a", "voided",
               {{"reason", "單價打錯"}, {"pdf", "/srv/收據/20260105-001-甲-作廢.pdf"}}),
          line("a", "printed", {{"job", 5}}), line("a", "print failed", {{"reason", "stopped"}}),
          received("b", "乙", 5, 1, 2), line("b", "failed", {{"reason", "x"}}),
          line("b", "voided", {{"reason", "a failed request has nothing to void"}})},
         {{"b", Outcome::failed, "", "乙", "2026-01-05", "100"},
          {"a", Outcome::voided, "20260105-001", "甲", "2026-01-05", "100"}}},
        {"LinesWithoutIdOrEventAndUnknownEventsArePassedOver",
         {R"({"time":"2026-01-05T09:00:00+0800","event":"received"})", R"({"id":"x"})",
          received("a", "甲", 5, 1, 1), issued("a", 5, 1, "甲"), line("a", "archived"), "", "   "},
         {{"a", Outcome::issued, "20260105-001", "甲", "2026-01-05", "100"}}},
    };
}

class ReceiptBookCases : public ::testing::TestWithParam<BookCase> {};

TEST_P(ReceiptBookCases, ShowsEveryRequestWithItsOutcome) {
    const BookCase& c = GetParam();
    ScratchFolder temp;
    std::string text;
    for (const std::string& journal_line : c.lines) {
        text += journal_line + "\n";
    }
    // Journal supplies the file's name, so the text lands where the reader looks. Writing it raw
    // is what lets a case hold torn lines and bytes that are not JSON.
    write_file(Journal(temp.path()).file(), text);
    std::vector<std::string> warnings;
    const std::vector<BookEntry> book = read_receipt_book(
        temp.path(), [&](const std::string& message) { warnings.push_back(message); });
    EXPECT_EQ(warnings.size(), c.warnings);
    ASSERT_EQ(book.size(), c.book.size());
    for (std::size_t i = 0; i < book.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const Shown& want = c.book[i];
        EXPECT_EQ(book[i].id, want.id);
        EXPECT_EQ(outcome_text(book[i].outcome), outcome_text(want.outcome));
        EXPECT_EQ(book[i].number, want.number);
        EXPECT_EQ(book[i].buyer, want.buyer);
        EXPECT_EQ(iso_date(book[i].date), want.date);
        EXPECT_EQ(book[i].total ? book[i].total->get_str() : "", want.total);
        // A PDF goes with a number and only with one: the failed b of the first case has paths in
        // its "received" line, yet its entry must name no PDF.
        EXPECT_EQ(book[i].pdf.empty(), want.number.empty());
    }
}

// GoogleTest makes the returned name part of the test's name, so it has to be unique among the
// cases and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Journals, ReceiptBookCases, ::testing::ValuesIn(book_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiptBook, KeepsReasonsPdfsAndWhichRequestIssuedWhichAgain) {
    ScratchFolder temp;
    // received() writes no link to an earlier request, so its line is parsed, given "reissue_of"
    // and dumped again.
    Json again = Json::parse(received("b", "甲", 5, 1, 1));
    again["reissue_of"] = "a";
    write_file(Journal(temp.path()).file(),
               received("a", "甲", 5, 1, 1) + "\n" +
                   line("a", "failed", {{"reason", "the office stopped"}}) + "\n" + again.dump() +
                   "\n" + issued("b", 5, 1, "甲") + "\n" +
                   line("b", "print failed", {{"reason", "the printer is stopped"}}) + "\n");
    const std::vector<BookEntry> book = read_receipt_book(temp.path(), [](const std::string&) {});
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[1].reason, "the office stopped");
    // Only b's line holds the link; the reader derives the other end, a's reissued_as, from it.
    EXPECT_EQ(book[1].reissued_as, "b");
    EXPECT_EQ(book[0].reissue_of, "a");
    // The reason of a failed print lands in the same field as that of a failed request; the
    // outcome tells the two apart.
    EXPECT_EQ(book[0].reason, "the printer is stopped");
    EXPECT_EQ(book[0].pdf, fs::path(kFolder) / "20260105-001-甲.pdf");
}

TEST(ReceiptBook, AVoidedReceiptShowsItsReasonAndOnlyItsMarkedCopy) {
    ScratchFolder temp;
    const std::string marked = std::string(kFolder) + "/20260105-001-甲-作廢.pdf";
    write_file(Journal(temp.path()).file(),
               received("a", "甲", 5, 1, 1) + "\n" + issued("a", 5, 1, "甲") + "\n" +
                   line("a", "voided", {{"reason", "買受人寫錯"}, {"pdf", marked}}) + "\n" +
                   received("b", "乙", 5, 1, 2) + "\n" + issued("b", 5, 2, "乙") + "\n" +
                   line("b", "voided", {{"reason", "no copy named"}}) + "\n");
    const std::vector<BookEntry> book = read_receipt_book(temp.path(), [](const std::string&) {});
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[1].outcome, Outcome::voided);
    EXPECT_EQ(book[1].void_reason, "買受人寫錯");
    EXPECT_EQ(book[1].pdf, marked);
    // For a voided receipt the two questions part: it keeps its number, so has_receipt() holds,
    // but its amount stays out of the sums.
    EXPECT_TRUE(has_receipt(book[1].outcome));
    EXPECT_FALSE(counts_in_total(book[1].outcome));
    // A "voided" line that names no marked copy: no PDF at all, never the unmarked one.
    EXPECT_EQ(book[0].number, "20260105-002");
    EXPECT_EQ(book[0].pdf, "");
}

// Which request of a family linked by "reissue_of" may be issued again, and what the others show.
struct Replaced {
    std::string id;
    // The id of the request that stands for this one or is being issued for it now. It is the end
    // of the chain, not the next link: when a and b failed and c was issued, a shows c.
    std::string replacement;
    // Empty also while the replacement is still being issued, as it has no number yet.
    std::string replacement_number;
    bool can_reissue;
};

struct ReissueCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Replaced> entries;  // in the order received
    std::string refusal;            // part of the refusal of the first entry, if any
};

// The link names the request directly before it, not the first of the family: in the longest chain
// c names b and b names a. Buyer, day and quantity are fixed, since a family shares one content.
std::string again(const std::string& id, const std::string& of, int number) {
    Json line = Json::parse(received(id, "甲", 5, 1, number));
    line["reissue_of"] = of;
    return line.dump();
}

std::vector<ReissueCase> reissue_cases() {
    const std::string voided = line(
        "a", "voided", {{"reason", "單價打錯"}, {"pdf", "/srv/收據/20260105-001-甲-作廢.pdf"}});
    // A content may be issued again only while nothing in its family has a valid receipt or is on
    // its way to one. When b is still being issued, a is refused with b's id in place of a number.
    // A reissue that failed blocks neither itself nor a. In the circle a and b name each other, so
    // following the links must come to an end; both failed, so both stay open.
    return {
        {"AFailedRequestIssuedAgainIsNotIssuedTwice",
         {received("a", "甲", 5, 1, 1), line("a", "failed"), again("b", "a", 1),
          issued("b", 5, 1, "甲")},
         {{"a", "b", "20260105-001", false}, {"b", "", "", false}},
         "was already issued again as 20260105-001"},
        {"AVoidedReceiptIssuedAgainShowsItsNewNumber",
         {received("a", "甲", 5, 1, 1), issued("a", 5, 1, "甲"), voided, again("b", "a", 2),
          issued("b", 5, 2, "甲"), line("b", "printed", {{"job", 1}})},
         {{"a", "b", "20260105-002", false}, {"b", "", "", false}},
         "the receipt 20260105-001 was already issued again as 20260105-002"},
        {"AVoidedReceiptNotYetIssuedAgainMayBe",
         {received("a", "甲", 5, 1, 1), issued("a", 5, 1, "甲"), voided},
         {{"a", "", "", true}},
         ""},
        {"AReissueThatFailedLeavesTheFamilyOpenUntilOneStands",
         {received("a", "甲", 5, 1, 1), line("a", "failed"), again("b", "a", 1),
          line("b", "failed")},
         {{"a", "", "", true}, {"b", "", "", true}},
         ""},
        {"AReissueOfAReissueStandsForTheWholeFamily",
         {received("a", "甲", 5, 1, 1), line("a", "failed"), again("b", "a", 1),
          line("b", "failed"), again("c", "b", 1), issued("c", 5, 1, "甲")},
         {{"a", "c", "20260105-001", false},
          {"b", "c", "20260105-001", false},
          {"c", "", "", false}},
         "as 20260105-001"},
        {"AReissueBeingIssuedBlocksASecond",
         {received("a", "甲", 5, 1, 1), line("a", "interrupted"), again("b", "a", 1)},
         {{"a", "b", "", false}, {"b", "", "", false}},
         "is being issued again now (request b)"},
        {"AnIssuedReceiptIsVoidedBeforeItIsIssuedAgain",
         {received("a", "甲", 5, 1, 1), issued("a", 5, 1, "甲")},
         {{"a", "", "", false}},
         "void it first"},
        {"LinksInACircleDoNotHoldTheReader",
         {again("a", "b", 1), line("a", "failed"), again("b", "a", 1), line("b", "failed")},
         {{"a", "", "", true}, {"b", "", "", true}},
         ""},
    };
}

class ReissueCases : public ::testing::TestWithParam<ReissueCase> {};

TEST_P(ReissueCases, AContentIsIssuedAgainOnlyWhileNoneOfItsRequestsStands) {
    const ReissueCase& c = GetParam();
    ScratchFolder temp;
    std::string journal;
    for (const std::string& text : c.lines) {
        journal += text + "\n";
    }
    write_file(Journal(temp.path()).file(), journal);
    const std::vector<BookEntry> book = read_receipt_book(temp.path(), [](const std::string&) {});
    ASSERT_EQ(book.size(), c.entries.size());
    for (const Replaced& want : c.entries) {
        SCOPED_TRACE(want.id);
        // The cases list entries in the order received while the book is newest first, so they are
        // matched by id.
        const auto entry = std::find_if(book.begin(), book.end(),
                                        [&](const BookEntry& e) { return e.id == want.id; });
        ASSERT_NE(entry, book.end());
        EXPECT_EQ(entry->replacement, want.replacement);
        EXPECT_EQ(entry->replacement_number, want.replacement_number);
        EXPECT_EQ(can_reissue(*entry), want.can_reissue);
        // can_reissue() and reissue_refusal() have to agree: the refusal is empty exactly when
        // reissuing is allowed.
        EXPECT_EQ(reissue_refusal(*entry).empty(), want.can_reissue);
        // Only the first entry's wording is compared. An empty expectation is passed over, as
        // HasSubstr("") matches any text and would check nothing.
        if (want.id == c.entries.front().id && !c.refusal.empty()) {
            EXPECT_THAT(reissue_refusal(*entry), HasSubstr(c.refusal));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ReissueCases, ::testing::ValuesIn(reissue_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiptBook, TotalsAreExactAndUnknownWhenTheItemsCannotBeRead) {
    ScratchFolder temp;
    Json big = Json::parse(received("a", "甲", 5, 1, 1));
    // 123456789012345678901234 x 10 + 2 x -30 = 1234567890123456789012280, far past 64 bits. The
    // large quantity is a string because the JSON parser would turn a bare integer of that size
    // into a floating-point number and lose digits; the full-width １０ counts as 10.
    big["request"]["數量"] = {"123456789012345678901234", 2};
    big["request"]["單件價格"] = {"１０", -30};
    Json uneven = Json::parse(received("b", "乙", 5, 1, 2));
    // One quantity against two prices: the items cannot be paired, so the total is unknown and not
    // a partial sum.
    uneven["request"]["單件價格"] = {1, 2};
    Json fraction = Json::parse(received("c", "丙", 5, 1, 3));
    // 2.5 is not a whole number, so the total is unknown and not rounded.
    fraction["request"]["數量"] = {2.5};
    write_file(Journal(temp.path()).file(),
               big.dump() + "\n" + uneven.dump() + "\n" + fraction.dump() + "\n");
    const std::vector<BookEntry> book = read_receipt_book(temp.path(), [](const std::string&) {});
    ASSERT_EQ(book.size(), 3u);
    // All three share a date and time, so the book runs backwards from the journal: a, received
    // first, is book[2].
    EXPECT_EQ(book[2].total->get_str(), "1234567890123456789012280");
    EXPECT_FALSE(book[1].total.has_value());
    EXPECT_FALSE(book[0].total.has_value());
}

// A seller who changed the output folder: the old folder's journal and the new one's are one book.
TEST(ReceiptBook, TheFoldersOfOneSellerAreOneBook) {
    ScratchFolder temp;
    const fs::path old_folder = temp / "舊";
    const fs::path new_folder = temp / "新";
    // Journalled in the new folder but linked to an id in the old one, so the link can be resolved
    // only across both journals.
    Json again = Json::parse(received("20260105T120000-9-1", "甲", 5, 1, 3));
    again["reissue_of"] = "20260105T100000-8-2";
    fs::create_directories(old_folder);
    fs::create_directories(new_folder);
    write_file(Journal(old_folder).file(),
               received("20260105T090000-8-1", "甲", 5, 1, 1) + "\n" +
                   issued("20260105T090000-8-1", 5, 1, "甲") + "\n" +
                   received("20260105T100000-8-2", "乙", 5, 2, 2) + "\n" +
                   line("20260105T100000-8-2", "failed", {{"reason", "the office stopped"}}) +
                   "\n" + received("20260106T090000-8-3", "丙", 6, 3, 1) + "\n" +
                   issued("20260106T090000-8-3", 6, 1, "丙") + "\n");
    write_file(Journal(new_folder).file(), received("20260105T110000-9-0", "丁", 5, 4, 2) + "\n" +
                                               issued("20260105T110000-9-0", 5, 2, "丁") + "\n" +
                                               again.dump() + "\n" +
                                               issued("20260105T120000-9-1", 5, 3, "甲") + "\n");

    // The new folder is given first, although the requests in the old one include the earliest; a
    // warning of any kind fails the test.
    const std::vector<BookEntry> book = read_receipt_book(
        {new_folder, old_folder}, [](const std::string& w) { ADD_FAILURE() << w; });
    // The lines here bear the helpers' default times, so it is the ids that tell the times of day
    // apart: 12, 11, 10 and 9 o'clock on January 5.
    std::vector<std::string> ids;
    for (const BookEntry& entry : book) {
        ids.push_back(entry.id);
    }
    // Newest first across the folders: by date, then by the time each was received.
    EXPECT_EQ(ids, (std::vector<std::string>{"20260106T090000-8-3", "20260105T120000-9-1",
                                             "20260105T110000-9-0", "20260105T100000-8-2",
                                             "20260105T090000-8-1"}));
    const std::vector<fs::path> folders = {old_folder, new_folder, new_folder, old_folder,
                                           old_folder};
    for (std::size_t i = 0; i < book.size(); ++i) {
        EXPECT_EQ(book[i].folder, folders[i]) << book[i].id;
        // sequence counts the requests of both folders together, from 0 for the oldest: of five,
        // book[0] has 4 and book[4] has 0.
        EXPECT_EQ(book[i].sequence, book.size() - 1 - i) << book[i].id;
    }
    // The failed request in the old folder was issued again into the new one.
    EXPECT_EQ(book[3].reissued_as, "20260105T120000-9-1");
    EXPECT_EQ(book[1].reissue_of, "20260105T100000-8-2");
    // One folder as before: its entries carry it.
    for (const BookEntry& entry : read_receipt_book(old_folder, [](const std::string&) {})) {
        EXPECT_EQ(entry.folder, old_folder);
    }
}

TEST(ReceiptBook, AMissingJournalIsAnEmptyBook) {
    ScratchFolder temp;
    EXPECT_TRUE(read_receipt_book(temp / "沒有這個資料夾", [](const std::string&) {}).empty());
}

TEST(ReceiptBook, GivesBackTheJournalledRequestToIssueAgain) {
    ScratchFolder temp;
    const channels::ReceiptRequest request = testing::sample_request();
    const Journal journal(temp.path());
    journal.append({{"id", "a"}, {"event", "received"}, {"request", request_to_json(request)}});
    journal.append({{"id", "a"}, {"event", "failed"}, {"reason", "x"}});
    // This request has a buyer and nothing else, too little to rebuild a ReceiptRequest from.
    journal.append({{"id", "b"}, {"event", "received"}, {"request", {{"買受人", "不完整"}}}});
    const auto quiet = [](const std::string&) {};
    const std::optional<channels::ReceiptRequest> again =
        journalled_request(temp.path(), "a", quiet);
    ASSERT_TRUE(again.has_value());
    // The whole request is compared, so what request_to_json() writes must read back without loss,
    // and the "failed" line after it must not matter.
    EXPECT_EQ(*again, request);
    std::vector<std::string> warnings;
    EXPECT_FALSE(journalled_request(temp.path(), "b", [&](const std::string& message) {
                     warnings.push_back(message);
                 }).has_value());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("\"版本\""));
    EXPECT_FALSE(journalled_request(temp.path(), "z", quiet).has_value());
}

TEST(ReceiptBookDates, MinguoIsoAndReadingThemBack) {
    const chrono::year_month_day date = chrono::year{2026} / chrono::January / chrono::day{5};
    EXPECT_EQ(minguo_date(date), "115/01/05");
    EXPECT_EQ(iso_date(date), "2026-01-05");
    EXPECT_EQ(read_iso_date("2026-01-05"), date);
    // Two demands are tested: the exact shape of four, two and two digits with hyphens, which
    // 2026-1-5 and the sign in +026-01-05 break, and a date that exists, which February 30, month
    // 0 and month 13 do not give.
    for (const char* bad : {"2026-02-30", "2026-1-5", "2026-01-05x", "+026-01-05", "2026/01/05", "",
                            "2026-00-10", "2026-13-01"}) {
        EXPECT_FALSE(read_iso_date(bad).has_value()) << bad;
    }
    // Both ends belong to the range, and a bound that is left out does not limit it.
    const DateRange january{read_iso_date("2026-01-01"), read_iso_date("2026-01-31")};
    EXPECT_TRUE(january.contains(*read_iso_date("2026-01-01")));
    EXPECT_TRUE(january.contains(*read_iso_date("2026-01-31")));
    EXPECT_FALSE(january.contains(*read_iso_date("2026-02-01")));
    EXPECT_TRUE(DateRange{}.contains(date));
}

// The fast reader agrees with the general one line by line, over lines that straddle the
// reader's blocks and lines longer than a block.
TEST(JournalScan, VisitsAndSkipsTheSameLinesAsTheGeneralReader) {
    ScratchFolder temp;
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        // The pad runs from 0 to 699 characters, so line ends fall at shifting places in the
        // reader's blocks.
        text += Json{{"id", std::to_string(i)}, {"pad", std::string(i % 700, 'x')}}.dump() + "\n";
        // True for 0, 997, 1994 and 2991, which makes the four torn lines behind the four warnings
        // expected below.
        if (i % 997 == 0) {
            // The torn object is followed by a line holding a CR alone and by an empty one;
            // neither may add a warning.
            text += "{\"id\":\"torn\n\r\n\n";
        }
    }
    // 3 x 1048576 characters of padding in one line, which ends in CR LF where the others end in
    // LF.
    text += Json{{"id", "long"}, {"pad", std::string(3 << 20, 'y')}}.dump() + "\r\n";
    text += R"({"id":"last, without its end"})";
    write_file(Journal(temp.path()).file(), text);

    const Journal journal(temp.path());
    std::vector<std::string> general_ids, general_warnings, fast_ids, fast_warnings;
    journal.read([&](Json&& entry) { general_ids.push_back(entry["id"]); },
                 [&](const std::string& message) { general_warnings.push_back(message); });
    // The id goes into a std::string of its own at once, as a simdjson object is a view into its
    // parser's document and must not outlive it.
    scan_journal(
        journal,
        [&](simdjson::dom::object entry) { fast_ids.emplace_back(text_field(entry, "id")); },
        [&](const std::string& message) { fast_warnings.push_back(message); });
    // 3000 from the loop, the long one and the last, which has no line end and must still be
    // delivered.
    EXPECT_EQ(general_ids.size(), 3002u);
    EXPECT_EQ(general_ids.back(), "last, without its end");
    EXPECT_EQ(fast_ids, general_ids);
    // The messages are compared and not just counted, so both readers have to describe a damaged
    // line in the same words and order.
    EXPECT_EQ(fast_warnings, general_warnings);
    EXPECT_EQ(general_warnings.size(), 4u);
}

}  // namespace
}  // namespace kestrune::receipt
