// The receipt window on screens smaller than itself (800x480, and a netbook's 1024x600 at 1.5x),
// each in a process of its own (Panekit/tests/screen_check.h): the window as large as the screen
// leaves, its controls scrolled, a scroll bar only along a direction that must scroll, every
// control brought into view when the focus comes to it, 輸出單據 scrolled to and clicked sending
// the request as on a large screen, and the date picker opened from its scrolled button whole.
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "Panekit/tests/screen_check.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

using channels::WholeNumber;
using panekit::testing::describe;

struct SmallerScreen {
    const char* name;
    QSize logical;
    double factor;
    bool across;  // the window scrolls sideways
    bool down;    // the window scrolls up and down
};

void PrintTo(const SmallerScreen& screen, std::ostream* out) {
    *out << screen.name;
}

// The window is 778x601 logical pixels, its frame on the offscreen platform 8x4.
const SmallerScreen kScreens[] = {
    // Just room for the vertical scroll bar beside the contents: no horizontal one.
    {"tiny_800x480_at_1x", {800, 480}, 1.0, false, true},
    // A 1024x600 screen (1025 device pixels wide, for whole logical pixels) at 1.5x: both bars.
    {"netbook_683x400_at_1_5x", {683, 400}, 1.5, true, true},
};

class ScreenSmallerThanTheWindow : public WindowTest,
                                   public ::testing::WithParamInterface<SmallerScreen> {
  protected:
    // True in the child process on the case's screen, with the window open and active.
    bool open_on_the_screen() {
        if (!panekit::testing::on_screen(GetParam().logical, GetParam().factor)) {
            return false;
        }
        open_window();
        window->app->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window->app));
        return true;
    }

    QScrollArea* area() const { return window->app->scroll_area(); }

    void scroll_to(bool far_end) {
        for (QScrollBar* bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()}) {
            bar->setValue(far_end ? bar->maximum() : bar->minimum());
        }
    }

    // Whether `control` is shown whole in the scroll area's viewport; of one larger than the
    // viewport (the outcome line, at 1.5x), as much as fits from its top left.
    bool in_view(const QWidget& control) const {
        const QWidget& viewport = *area()->viewport();
        const QRect shown(control.mapTo(window->app, QPoint(0, 0)),
                          control.size().boundedTo(viewport.size()));
        return QRect(viewport.mapTo(window->app, QPoint(0, 0)), viewport.size()).contains(shown);
    }

    // The controls the focus can come to, in the order they were made.
    std::vector<QWidget*> focusable_controls() const {
        std::vector<QWidget*> controls;
        for (QWidget* widget : window->app->contents()->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus) != 0) {
                controls.push_back(widget);
            }
        }
        return controls;
    }

    // Scrolls to the button `name` as the operator would and clicks it where it shows.
    void scroll_to_and_click(const QString& name) {
        auto* button = find<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        area()->ensureWidgetVisible(button, 0, 0);
        ASSERT_TRUE(in_view(*button));
        const QPoint centre = button->rect().center();
        ASSERT_EQ(window->app->childAt(button->mapTo(window->app, centre)), button)
            << "something else lies over " << describe(*button);
        QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    }
};

TEST_P(ScreenSmallerThanTheWindow, EveryControlScrollsIntoViewWhenFocused) {
    if (!open_on_the_screen()) {
        return;
    }
    panekit::testing::expect_fits(*window->app);
    EXPECT_EQ(area()->horizontalScrollBar()->isVisible(), GetParam().across);
    EXPECT_EQ(area()->verticalScrollBar()->isVisible(), GetParam().down);

    const std::vector<QWidget*> controls = focusable_controls();
    for (const char* name :
         {"買受人", "商品單價7", "免用統一發票章", "負責人章", "輸出單據", "新收據"}) {
        EXPECT_NE(std::find(controls.begin(), controls.end(), find<QWidget>(name)), controls.end())
            << name << " is not among the controls the focus can come to";
    }
    // Set in code, as the window does to show the field a question is about: from either end of
    // the scrolled contents.
    for (const bool from_far_end : {false, true}) {
        for (QWidget* control : controls) {
            scroll_to(from_far_end);
            control->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), control) << describe(*control);
            EXPECT_TRUE(in_view(*control)) << describe(*control) << " focused from the "
                                           << (from_far_end ? "far end" : "start");
        }
    }
    // Tab after Tab through the whole chain, from the buyer's name.
    find<QWidget>("買受人")->setFocus(Qt::OtherFocusReason);
    for (std::size_t step = 0; step < controls.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(in_view(*QApplication::focusWidget()))
            << describe(*QApplication::focusWidget()) << " after Tab";
    }
}

TEST_P(ScreenSmallerThanTheWindow, OutputClickedAfterScrollingAsksThenSends) {
    if (!open_on_the_screen()) {
        return;
    }
    type("買受人", "王小明");
    type("商品名稱1", "原子筆");
    type("商品數量1", "3");
    type("商品單價1", "25");
    type("商品名稱7", "茶具禮盒");
    type("商品數量7", "1");
    type("商品單價7", "2,650");
    scroll_to(false);

    // The last row's price is asked about; declined, the field at fault is focused and in view.
    asker->answer = false;
    scroll_to_and_click("輸出單據");
    ASSERT_EQ(asker->questions.size(), 1u);
    EXPECT_EQ(host.queue("get_receipt").size(), 0u);
    ASSERT_EQ(QApplication::focusWidget(), find<QWidget>("商品單價7"));
    EXPECT_TRUE(in_view(*find<QWidget>("商品單價7")));

    type("商品單價7", "2650");
    scroll_to(true);
    scroll_to_and_click("輸出單據");
    EXPECT_EQ(asker->questions.size(), 1u);  // nothing more to ask
    ASSERT_EQ(host.queue("get_receipt").size(), 1u);
    const channels::Message message = host.queue("get_receipt").get();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->get<std::string>("買受人"), "王小明");
    EXPECT_EQ(message->get<std::vector<std::string>>("品名"),
              (std::vector<std::string>{"原子筆", "茶具禮盒"}));
    EXPECT_EQ(message->get<std::vector<WholeNumber>>("單件價格"),
              (std::vector<WholeNumber>{{"25"}, {"2650"}}));
}

TEST_P(ScreenSmallerThanTheWindow, TheDatePickerOpensWholeFromTheScrolledButton) {
    if (!open_on_the_screen()) {
        return;
    }
    scroll_to(true);
    scroll_to_and_click("日曆");
    auto* picker = window->app->findChild<QWidget*>("setting_window");
    ASSERT_NE(picker, nullptr);
    QTest::qWait(150);  // it is shown again once it stops staying on top
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    panekit::testing::expect_fits(*picker);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSmallerThanTheWindow, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<SmallerScreen>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kestrune::window::testing
