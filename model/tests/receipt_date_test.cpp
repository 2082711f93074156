// The receipt date: it follows the clock until a day is picked, across a faked midnight; the
// window shows it as the receipt prints it; a future date or one long past is asked about.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

using channels::WholeNumber;

class ReceiptDate : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        today = std::make_shared<QDate>(2026, 12, 17);
        open_window();
        type("商品名稱1", "筆");
        type("商品數量1", "2");
        type("商品單價1", "30");
    }
    void press() { QTest::mouseClick(find<QPushButton>("輸出單據"), Qt::LeftButton); }
    // The date of the request the press sent, as "年-月-日".
    std::string sent_date() {
        const channels::Message message = host.queue("get_receipt").get();
        return message->get<WholeNumber>("年").decimal + "-" +
               message->get<WholeNumber>("月").decimal + "-" +
               message->get<WholeNumber>("日").decimal;
    }
    QString shown() const { return find<QLabel>("收據日期")->text(); }
    void pick(int year, int month, int day) {
        window->button_event_004();
        panekit::CTkCalendar* picker = latest_calendar();
        picker->show_month(year, month);
        const QString key = QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
        QTest::mouseClick(picker->data.at("日曆按鈕").at(key), Qt::LeftButton);
    }
};

TEST_F(ReceiptDate, FollowsTheClockAcrossMidnight) {
    EXPECT_EQ(shown(), "收據日期 民國115年12月17日");
    *today = QDate(2026, 12, 18);  // the window stays open past midnight
    press();                       // before any refresh: the date of the press itself
    EXPECT_EQ(sent_date(), "2026-12-18");
    EXPECT_EQ(shown(), "收據日期 民國115年12月18日");
    *today = QDate(2027, 1, 1);
    window->aa();
    EXPECT_EQ(shown(), "收據日期 民國116年1月1日");
    EXPECT_TRUE(asker->questions.empty());
}

TEST_F(ReceiptDate, APickedDayStaysPastMidnight) {
    pick(2026, 12, 10);
    EXPECT_EQ(shown(), "收據日期 民國115年12月10日");
    *today = QDate(2026, 12, 19);
    window->aa();
    press();
    EXPECT_EQ(sent_date(), "2026-12-10");
    EXPECT_TRUE(asker->questions.empty());  // nine days back: no question
}

TEST_F(ReceiptDate, ShowsWhenTheDateIsNotPrinted) {
    QTest::mouseClick(find<QWidget>("日期"), Qt::LeftButton);
    window->aa();
    EXPECT_EQ(shown(), "收據日期 民國115年12月17日（不印在收據上）");
}

struct PickedDay {
    const char* label;
    QDate day;
    QString reason;  // empty: no question
};

void PrintTo(const PickedDay& c, std::ostream* out) {
    *out << c.label;
}

class DoubtfulDate : public ReceiptDate, public ::testing::WithParamInterface<PickedDay> {};

TEST_P(DoubtfulDate, IsAskedAboutBeforeIssuing) {
    asker->answer = false;
    const QDate day = GetParam().day;
    pick(day.year(), day.month(), day.day());
    press();
    if (GetParam().reason.isEmpty()) {
        EXPECT_TRUE(asker->questions.empty());
        EXPECT_EQ(host.queue("get_receipt").size(), 1u);
    } else {
        EXPECT_EQ(asker->last_reasons(), QStringList{GetParam().reason});
        EXPECT_EQ(host.queue("get_receipt").size(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Days, DoubtfulDate,
    ::testing::Values(PickedDay{"today", QDate(2026, 12, 17), ""},
                      PickedDay{"tomorrow", QDate(2026, 12, 18),
                                "收據日期 民國115年12月18日 在今天（民國115年12月17日）之後"},
                      PickedDay{"thirty_one_days_back", QDate(2026, 11, 16), ""},
                      PickedDay{"thirty_two_days_back", QDate(2026, 11, 15),
                                "收據日期 民國115年11月15日 是 32 天前"},
                      PickedDay{"last_year", QDate(2025, 12, 17),
                                "收據日期 民國114年12月17日 是 365 天前"}));

}  // namespace
}  // namespace kestrune::window::testing
