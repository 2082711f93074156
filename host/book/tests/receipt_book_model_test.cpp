// The book's table and its sort/filter proxy over a journal of two days and two buyers.
#include "host/book/receipt_book_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/qt_application.h"
#include "common/testing/test_support.h"
#include "host/print/tests/book_test_support.h"

namespace kestrune::receipt {
namespace {

namespace fs = std::filesystem;
using kestrune::testing::ScratchFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The journal is written to a scratch folder, read back by read_receipt_book() and handed to the
// model, so the tests cover the way from journal lines to shown cells. They look through filter_
// and not at model_, so row numbers are those after sorting and filtering.
class ReceiptBookModelTest : public ::testing::Test {
  protected:
    ReceiptBookModelTest() {
        kestrune::testing::qt_application();
        // Received in this order; the book shows the newest date first.
        testing::journal_receipt(temp_.path(), "山河文具行", 5, 300, 1);
        testing::journal_receipt(temp_.path(), "ABC Trading", 6, 1234567, 1);
        // A failed request gets no number in the book, although a 2 is passed for it here: its
        // number cell must stay empty.
        testing::journal_receipt(temp_.path(), "山河文具行", 6, 50, 2, "failed");
        testing::journal_receipt(temp_.path(), "海角書局", 5, 70, 2);
        model_.set_entries(read_receipt_book(temp_.path(), [](const std::string&) {}));
        // Two requests share each date, so the date alone does not settle the order: within a day
        // the one received later comes first, as 山河文具行 (50) before ABC Trading on January 6.
        filter_.sort(ReceiptBookModel::kMinguoDate, Qt::DescendingOrder);
    }

    // The buyers shown, top to bottom.
    std::vector<std::string> buyers() const {
        std::vector<std::string> shown;
        for (const BookEntry* entry : filter_.shown_entries()) {
            shown.push_back(entry->buyer);
        }
        return shown;
    }

    QString cell(int row, int column) const { return filter_.index(row, column).data().toString(); }

    ScratchFolder temp_;
    ReceiptBookModel model_;
    // Holds the address of model_, so it has to be declared after it: members are built in this
    // order and destroyed in reverse.
    ReceiptBookFilter filter_{&model_};
};

TEST_F(ReceiptBookModelTest, ShowsEveryColumnNewestFirst) {
    ASSERT_EQ(filter_.rowCount(), 4);
    EXPECT_THAT(buyers(), ElementsAre("山河文具行", "ABC Trading", "海角書局", "山河文具行"));
    // The Minguo year is the Gregorian one less 1911: 2026 - 1911 = 115.
    EXPECT_EQ(cell(1, ReceiptBookModel::kMinguoDate), "115/01/06");
    EXPECT_EQ(cell(1, ReceiptBookModel::kDate), "2026-01-06");
    EXPECT_EQ(cell(1, ReceiptBookModel::kNumber), "20260106-001");
    EXPECT_EQ(cell(1, ReceiptBookModel::kBuyerNumber), "24536806");
    EXPECT_EQ(cell(1, ReceiptBookModel::kTotal), "1,234,567");
    EXPECT_EQ(cell(1, ReceiptBookModel::kOutcome), "已開立");
    EXPECT_EQ(cell(0, ReceiptBookModel::kOutcome), "開立失敗");
    EXPECT_EQ(cell(0, ReceiptBookModel::kNumber), "");
    EXPECT_THAT(filter_.index(0, 0).data(Qt::ToolTipRole).toString().toStdString(),
                ::testing::HasSubstr("the office stopped"));
    EXPECT_EQ(filter_.headerData(ReceiptBookModel::kTotal, Qt::Horizontal).toString(), "總額");
}

TEST_F(ReceiptBookModelTest, SearchAndDatesNarrowTheRows) {
    struct Narrowing {
        QString search;
        const char* from;
        const char* to;
        std::vector<std::string> buyers;
    };
    // A null date leaves that end open, and both ends belong to the range: January 5 to January 5
    // finds two rows. The search 2453 matches inside the 統一編號 24536806, so it keeps all four.
    const std::vector<Narrowing> cases = {
        {"山河", nullptr, nullptr, {"山河文具行", "山河文具行"}},
        {"abc", nullptr, nullptr, {"ABC Trading"}},  // Latin letters in any case
        {"  trading ", nullptr, nullptr, {"ABC Trading"}},
        {"20260105-002", nullptr, nullptr, {"海角書局"}},  // by number
        {"2453", nullptr, nullptr, {"山河文具行", "ABC Trading", "海角書局", "山河文具行"}},
        {"", "2026-01-05", "2026-01-05", {"海角書局", "山河文具行"}},
        {"", "2026-01-06", nullptr, {"山河文具行", "ABC Trading"}},
        {"", nullptr, "2026-01-04", {}},
        {"山河", "2026-01-06", "2026-01-31", {"山河文具行"}},
        {"沒有這個人", nullptr, nullptr, {}},
    };
    for (const Narrowing& c : cases) {
        SCOPED_TRACE(c.search.toStdString() + " " + (c.from ? c.from : "-") + " " +
                     (c.to ? c.to : "-"));
        // Both filters are set anew for each case, an empty search or open range included, so
        // nothing carries over from the case before.
        filter_.set_search_text(c.search);
        filter_.set_date_range({c.from ? read_iso_date(c.from) : std::nullopt,
                                c.to ? read_iso_date(c.to) : std::nullopt});
        EXPECT_THAT(buyers(), ElementsAreArray(c.buyers));
    }
}

TEST_F(ReceiptBookModelTest, SortsByTheValuesNotTheirTexts) {
    filter_.sort(ReceiptBookModel::kTotal, Qt::AscendingOrder);  // "1,234,567" < "300" as text
    // By value the totals run 50, 70, 300, 1234567.
    EXPECT_THAT(buyers(), ElementsAre("山河文具行", "海角書局", "山河文具行", "ABC Trading"));
    filter_.sort(ReceiptBookModel::kDate, Qt::AscendingOrder);
    // Ties turn with the direction: ascending, the request received first leads its day, so 300
    // comes before 70 on January 5.
    EXPECT_THAT(buyers(), ElementsAre("山河文具行", "海角書局", "ABC Trading", "山河文具行"));
}

TEST(GroupedDigits, PutsACommaBetweenEachThreeDigits) {
    EXPECT_EQ(grouped_digits(0), "0");
    EXPECT_EQ(grouped_digits(999), "999");
    EXPECT_EQ(grouped_digits(1000), "1,000");
    // The sign takes no part in the grouping: seven digits give 1, 234 and 567 behind it.
    EXPECT_EQ(grouped_digits(-1234567), "-1,234,567");
    EXPECT_EQ(grouped_digits(mpz_class("123456789012345678901234")),
              "123,456,789,012,345,678,901,234");
}

}  // namespace
}  // namespace kestrune::receipt
