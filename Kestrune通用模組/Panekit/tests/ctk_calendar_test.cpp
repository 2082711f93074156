// The calendar: day buttons by "year-month-day", navigation and the selected day.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "Panekit/ctk_calendar.h"
#include "common/testing/qt_application.h"

namespace panekit {
namespace {

class Calendar : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so this must stay above master. The comma
    // expression calls the function for its effect and stores true.
    bool application_ready = (kestrune::testing::qt_application(), true);  // before any widget
    QWidget master;
};

TEST_F(Calendar, RegistersEveryDayOfTheShownMonthWithoutPadding) {
    CTkCalendar calendar(&master, true, QDate(2025, 1, 4));
    const auto& days = calendar.data.at("日曆按鈕");
    EXPECT_EQ(days.size(), 31u);
    ASSERT_TRUE(days.count("2025-1-4"));
    EXPECT_EQ(days.at("2025-1-4")->text(), "4");
    // Keys carry no leading zeros, so code that looks a day up must build "2025-1-4".
    EXPECT_FALSE(days.count("2025-01-04"));
    EXPECT_EQ(calendar.findChild<QLabel*>("月份")->text(), "2025年1月");
    EXPECT_EQ(calendar.get_day(), (std::map<QString, int>{{"年", 2025}, {"月", 1}, {"日", 4}}));
}

// Starts on the last day of a year, so one step forward must change the year as well as the month.
TEST_F(Calendar, NavigationRebuildsTheDayButtons) {
    CTkCalendar calendar(&master, true, QDate(2024, 12, 31));
    QTest::mouseClick(calendar.findChild<QPushButton*>("下個月"), Qt::LeftButton);
    auto& days = calendar.data.at("日曆按鈕");
    EXPECT_EQ(days.size(), 31u);
    EXPECT_TRUE(days.count("2025-1-31"));
    // The old month's keys must be gone, not merely joined by the new ones.
    EXPECT_FALSE(days.count("2024-12-31"));
    QTest::mouseClick(calendar.findChild<QPushButton*>("上個月"), Qt::LeftButton);
    // From January 2025 the two clicks pass December 2024 and end in November, whose 30 days
    // differ from the 31 seen before.
    QTest::mouseClick(calendar.findChild<QPushButton*>("上個月"), Qt::LeftButton);
    EXPECT_EQ(calendar.data.at("日曆按鈕").size(), 30u);  // November 2024
}

TEST_F(Calendar, ClickingADaySelectsIt) {
    CTkCalendar calendar(&master, true, QDate(2024, 2, 1));
    // 2024 is a leap year, so the 29th has to exist among the buttons.
    QTest::mouseClick(calendar.data.at("日曆按鈕").at("2024-2-29"), Qt::LeftButton);
    EXPECT_EQ(calendar.get_day(), (std::map<QString, int>{{"年", 2024}, {"月", 2}, {"日", 29}}));
}

TEST_F(Calendar, DayButtonFillCanBeChanged) {
    CTkCalendar calendar(&master, true, QDate(2025, 3, 1));
    QPushButton* day = calendar.data.at("日曆按鈕").at("2025-3-9");
    set_fill_color(day, "#9D9D9D");
    // Reads the Inactive colour group because the calendar's window is never shown, let alone
    // active, here.
    EXPECT_EQ(day->palette().color(QPalette::Inactive, QPalette::Button), QColor("#9D9D9D"));
}

TEST_F(Calendar, WithoutDayButtonsNothingIsRegistered) {
    CTkCalendar calendar(&master, false, QDate(2025, 1, 4));
    // at() throws for an absent key, so the entry must exist even when it holds no buttons.
    EXPECT_TRUE(calendar.data.at("日曆按鈕").empty());
}

TEST_F(Calendar, StartsOnTodayWithoutADate) {
    CTkCalendar calendar(&master, true);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar.get_day().at("日"), today.day());
}

}  // namespace
}  // namespace panekit
