// The refresh: status texts after typing, amounts, re-arming, and the stop after a failure.
#include <QTest>
#include <fstream>
#include <sstream>

#include "Snagbook/try_except_log.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

// Types quantities and prices into the window and checks what a refresh pass, window->aa(), makes
// of them: the total or a warning in the status, the amount beside a row, and the timer armed for
// the next pass. Some tests call the pass by hand to see exactly one, while another leaves it to
// refresh_timer. A pass that fails logs the exception and leaves the timer stopped, so later
// typing changes nothing.
struct TypedRows {
    const char* label;
    std::vector<std::pair<QString, QString>> quantity_price;
    QString status;
};

void PrintTo(const TypedRows& c, std::ostream* os) {
    *os << c.label;
}

class RefreshStatus : public WindowTest, public ::testing::WithParamInterface<TypedRows> {};

TEST_P(RefreshStatus, OnePassShowsTheTotalOrTheWarning) {
    open_window();
    // The field names count rows from 1.
    int row = 1;
    for (const auto& [quantity, price] : GetParam().quantity_price) {
        type("商品數量" + QString::number(row), quantity);
        type("商品單價" + QString::number(row), price);
        ++row;
    }
    window->aa();
    EXPECT_EQ(status(), GetParam().status);
    EXPECT_EQ(find<QLabel>("mylabel_time")->text(), GetParam().status);
}

// The row with quantity 4 has no price and adds nothing, so the total stays 3 x 25 = 75.
INSTANTIATE_TEST_SUITE_P(
    Typed, RefreshStatus,
    ::testing::Values(TypedRows{"empty", {}, "總額0元"},
                      TypedRows{"seventy_five", {{"3", "25"}}, "總額75元"},
                      TypedRows{"quantity_only_row_added", {{"3", "25"}, {"4", ""}}, "總額75元"},
                      TypedRows{"limit", {{"999999", "1"}}, "總額999999元"},
                      TypedRows{"over_limit", {{"1000000", "1"}}, "金額超過上限"},
                      TypedRows{"negative", {{"2", "-30"}}, "總額-60元"},
                      TypedRows{"decimal", {{"1.5", "2"}}, "金額輸入錯誤"},
                      TypedRows{"abc_without_price", {{"abc", ""}}, "總額0元"},
                      TypedRows{"full_width", {{"３", "25"}}, "總額75元"}));

class Refresh : public WindowTest {};

TEST_F(Refresh, PassRefreshesAmountsAndRearms) {
    open_window();
    type("商品數量2", "3");
    type("商品單價2", "25");
    // Stopped first, so that a running timer afterwards can only be the work of the pass.
    window->refresh_timer->stop();
    window->aa();
    EXPECT_EQ(find<QLabel>("商品總額2")->text(), "75 元");
    EXPECT_TRUE(window->refresh_timer->isActive());
}

TEST_F(Refresh, RealTicksFollowTheTyping) {
    open_window();
    type("商品數量1", "3");
    type("商品單價1", "25");
    QTRY_COMPARE_WITH_TIMEOUT(status(), QString("總額75元"), 3000);
    type("商品單價1", "abc");
    // A second change of the status shows that the ticks go on after the first one was seen.
    QTRY_COMPARE_WITH_TIMEOUT(status(), QString("金額輸入錯誤"), 3000);
}

TEST_F(Refresh, FailureInTheAmountStepIsLoggedAndStopsTheRefreshForGood) {
    open_window();
    window->entry_table->entry.erase("商品總額");  // the amount step cannot find its cells
    // With the timer already stopped, finding it inactive later proves that the failed pass did
    // not arm it.
    window->refresh_timer->stop();
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(window->aa());
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(window->refresh_timer->isActive());
    std::ifstream log(snagbook::log_file_path());
    std::stringstream text;
    text << log.rdbuf();
    // The standard library names map::at in the exception's text, which ties the log entry to the
    // erased cells.
    EXPECT_NE(text.str().find("map::at"), std::string::npos) << text.str();
    type("商品數量1", "3");
    type("商品單價1", "25");
    // The wait runs the event loop, giving a timer that was still armed the chance to fire and
    // show 75.
    QTest::qWait(700);
    EXPECT_EQ(status(), "總額0元");  // no pass runs any more
}

}  // namespace
}  // namespace kestrune::window::testing
