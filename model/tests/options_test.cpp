// The date switch, the stamp boxes and the date picker, clicked for real.
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "Panekit/toggles.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

class Options : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The clock is pinned before the window opens, so the dates expected below do not depend
        // on the day the tests run.
        today = std::make_shared<QDate>(2025, 1, 4);
        open_window();
    }
    // Returns a reference to the live value, so each call sees the latest state; a misspelt key
    // throws instead of adding an option.
    const OptionValue& option(const char* key) { return window->PP.parameters.at(key); }
    // Writes the options directly, past the picker, so for the window no day has been picked by
    // this.
    void set_receipt_date(long long year, long long month, long long day) {
        window->PP.parameters.at("年") = year;
        window->PP.parameters.at("月") = month;
        window->PP.parameters.at("日") = day;
    }
    // Finds pop-ups by object name whether or not they are visible, so one that was closed but not
    // deleted is still in the list.
    std::vector<QWidget*> pop_ups() {
        std::vector<QWidget*> result;
        for (QWidget* w : window->app->findChildren<QWidget*>("setting_window")) {
            result.push_back(w);
        }
        return result;
    }
    // Keys are year-month-day without padding, as in "2025-1-4"; at() throws for a day that has no
    // button.
    QPushButton* day_button(panekit::CTkCalendar* picker, const QString& key) {
        return picker->data.at("日曆按鈕").at(key);
    }
};

TEST_F(Options, DateSwitchClearsAndSetsShowDate) {
    auto* date_switch = find<panekit::Switch>("日期");
    // The first click must give "off", so the switch starts on: a new receipt shows its date
    // unless told otherwise.
    QTest::mouseClick(date_switch, Qt::LeftButton);
    EXPECT_EQ(window->switch_var_001->get(), "off");
    EXPECT_EQ(option("顯示日期"), OptionValue(false));
    QTest::mouseClick(date_switch, Qt::LeftButton);
    EXPECT_EQ(option("顯示日期"), OptionValue(true));
}

TEST_F(Options, StampBoxesSetTheirOwnFlagOnly) {
    auto* exempt = find<QCheckBox>("免用統一發票章");
    auto* person = find<QCheckBox>("負責人章");
    QTest::mouseClick(exempt, Qt::LeftButton);
    EXPECT_EQ(option("顯示免用統一發票章"), OptionValue(true));
    EXPECT_EQ(option("顯示負責人章"), OptionValue(false));
    QTest::mouseClick(exempt, Qt::LeftButton);
    EXPECT_EQ(window->check_var_1->get(), "off");
    EXPECT_EQ(option("顯示免用統一發票章"), OptionValue(false));
    QTest::mouseClick(person, Qt::LeftButton);
    EXPECT_EQ(option("顯示負責人章"), OptionValue(true));
}

TEST_F(Options, HandlersLeaveFlagsAloneForValuesOtherThanOnAndOff) {
    // Sets the variable by hand and calls the handler directly, since a click could produce
    // nothing but "on" or "off".
    window->check_var_2->set("maybe");
    window->checkbox_event_2();
    EXPECT_EQ(option("顯示負責人章"), OptionValue(false));
}

TEST_F(Options, PickerOpensAsDateWindowWithTheReceiptDayHighlighted) {
    set_receipt_date(2025, 1, 4);
    QTest::mouseClick(find<QPushButton>("日曆"), Qt::LeftButton);
    const auto windows = pop_ups();
    ASSERT_EQ(windows.size(), 1u);
    QWidget* pop_up = windows[0];
    EXPECT_EQ(pop_up->windowTitle(), "日期");
    EXPECT_EQ(pop_up->size(), QSize(250, 250));
    EXPECT_TRUE(pop_up->windowFlags() & Qt::WindowStaysOnTopHint);
    panekit::CTkCalendar* picker = latest_calendar();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(day_button(picker, "2025-1-4")->palette().color(QPalette::Button), QColor("#9D9D9D"));
    // The neighbouring day is checked too, or a picker that coloured every button would pass.
    EXPECT_NE(day_button(picker, "2025-1-5")->palette().color(QPalette::Button), QColor("#9D9D9D"));
    // The pop-up opens above the other windows and gives that up shortly after. Changing window
    // flags hides a Qt window, so it has to be shown again, which the visibility check below
    // confirms.
    QTRY_VERIFY(!(pop_up->windowFlags() & Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(pop_up->isVisible());
    QTRY_VERIFY(pop_up->testAttribute(Qt::WA_SetWindowIcon));
}

TEST_F(Options, UnknownReceiptDayHighlightsNothingAndThePickerStays) {
    window->PP.parameters.at("日") = true;  // not a day: no button registered under it
    EXPECT_NO_THROW(window->button_event_004());
    ASSERT_EQ(pop_ups().size(), 1u);
    EXPECT_TRUE(pop_ups()[0]->isVisible());
    EXPECT_NE(latest_calendar(), nullptr);
}

TEST_F(Options, BeforeAnyDayIsPickedTheDateFollowsTheClock) {
    // Writes a date that differs from the pinned clock, so the 2025 and 4 expected below can only
    // come from the clock.
    set_receipt_date(2024, 12, 30);
    window->aa();
    EXPECT_EQ(option("年"), OptionValue(2025LL));
    EXPECT_EQ(option("日"), OptionValue(4LL));
    window->button_event_004();  // opened, no day chosen
    *today = QDate(2025, 1, 5);
    window->aa();
    EXPECT_EQ(option("日"), OptionValue(5LL));
}

TEST_F(Options, OnlyTheNewestPickerFeedsTheDate) {
    set_receipt_date(2025, 1, 4);
    window->button_event_004();
    panekit::CTkCalendar* first = latest_calendar();
    window->button_event_004();
    panekit::CTkCalendar* second = latest_calendar();
    ASSERT_NE(first, second);
    EXPECT_EQ(pop_ups().size(), 2u);
    window->aa();  // the new picker opened on the receipt date: nothing changes yet
    EXPECT_EQ(option("日"), OptionValue(4LL));

    // The older picker still takes the click, but the date stays at the 4th because the second
    // picker has replaced it as the source.
    QTest::mouseClick(day_button(first, "2025-1-20"), Qt::LeftButton);
    window->aa();
    EXPECT_EQ(option("日"), OptionValue(4LL));

    // The month is changed first so that the button for "2025-2-9" is there to be found. All three
    // parts of the date then have to follow this choice.
    second->show_month(2025, 2);
    QTest::mouseClick(day_button(second, "2025-2-9"), Qt::LeftButton);
    window->aa();
    EXPECT_EQ(option("年"), OptionValue(2025LL));
    EXPECT_EQ(option("月"), OptionValue(2LL));
    EXPECT_EQ(option("日"), OptionValue(9LL));
}

TEST_F(Options, ClosingThePopUpKeepsItsPickerAsTheLatest) {
    window->button_event_004();
    panekit::CTkCalendar* picker = latest_calendar();
    // Closing hides the pop-up without deleting it, so the picker pointer stays valid and remains
    // the latest. The last check can therefore still find the pop-up after the main window has
    // closed.
    pop_ups()[0]->close();
    EXPECT_EQ(latest_calendar(), picker);
    window->app->close();
    EXPECT_FALSE(pop_ups()[0]->isVisible());
}

}  // namespace
}  // namespace kestrune::window::testing
