// The window as it opens: texts, controls, layout rules, missing pictures, the armed refresh,
// and the standalone start.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Panekit/toggles.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

// The tests call open_window themselves, because some must first capture the error output or name
// a picture to leave out.
class StartUp : public WindowTest {};

TEST_F(StartUp, OpensWithZeroTotalDateSwitchOnAndBothStampsCleared) {
    open_window();
    EXPECT_EQ(window->app->windowTitle(), "免用統一發票收據軟體");
    EXPECT_EQ(find<QLabel>("mylabel_time")->text(), "總額0元");
    // A QFont reports the family that was asked for, not the one found, so this holds on a machine
    // without that font.
    EXPECT_EQ(window->mylabel_time->font().family(), "Microsoft JhengHei");
    EXPECT_EQ(window->mylabel_time->font().pointSize(), 30);
    EXPECT_TRUE(window->mylabel_time->font().bold());
    EXPECT_EQ(window->mylabel_time->palette().color(QPalette::Window), QColor("#2b2b2b"));
    EXPECT_TRUE(find<panekit::Switch>("日期")->isChecked());
    EXPECT_EQ(window->switch_var_001->get(), "on");
    EXPECT_FALSE(find<QCheckBox>("免用統一發票章")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("負責人章")->isChecked());
    // The full-width spaces (U+3000) belong to the text; ordinary spaces in their place would fail
    // here.
    EXPECT_EQ(find<QCheckBox>("負責人章")->text(), "負責人章\u3000\u3000\u3000");
    // Until the first click the variable is null, neither "on" nor "off", and copy_toggle leaves
    // the flag alone for such a value. The cleared flags below are therefore set by the start
    // itself.
    EXPECT_TRUE(window->check_var_1->get().isNull());
    const auto& options = window->PP.parameters;
    EXPECT_EQ(options.at("顯示日期"), OptionValue(true));
    EXPECT_EQ(options.at("顯示免用統一發票章"), OptionValue(false));
    EXPECT_EQ(options.at("顯示負責人章"), OptionValue(false));
    // The fixture's `today` is unset in this test, so the window takes its date from the real
    // clock.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(options.at("年"), OptionValue(static_cast<long long>(today.year())));
    EXPECT_EQ(options.at("月"), OptionValue(static_cast<long long>(today.month())));
    EXPECT_EQ(options.at("日"), OptionValue(static_cast<long long>(today.day())));
    EXPECT_EQ(caption(), "輸出單據");
}

TEST_F(StartUp, CannotBeResizedAndFollowsItsContents) {
    open_window();
    // Equal minimum and maximum sizes are what stops the operator from resizing the window. Code
    // that changes the height of the contents must move both, or the window no longer follows.
    EXPECT_EQ(window->app->minimumSize(), window->app->maximumSize());
    EXPECT_EQ(window->app->size(), window->app->minimumSize());
    EXPECT_GE(window->app->width(), 720);  // the 700-pixel panels and their 10-pixel margins
}

TEST_F(StartUp, PanelsAndBandsSitInTheirCells) {
    open_window();
    EXPECT_EQ(window->panels[0]->width(), 700);
    EXPECT_EQ(window->panels[0]->height(), 246);  // the table sets its frame's height
    // pos() counts from the parent, the buyer panel. show_buyer_number_problem takes the same x
    // offset of 10 as the margin below the reason it shows.
    EXPECT_EQ(window->panels[5]->pos(), QPoint(10, 10));
    EXPECT_EQ(window->panels[5]->parentWidget(), window->panels[1]);
    // These slots exist but hold null, so a loop over `panels` has to check each entry before
    // using it.
    for (int slot = 6; slot < 10; ++slot) {
        EXPECT_EQ(window->panels[slot], nullptr);
    }
    // The three picture buttons share one cell, side by side at 78, 128 and 178 pixels.
    const int cell_left = find<QPushButton>("問號")->x() - 78;
    // The cell's left edge is worked out from the ? button, so these two lines check distances.
    // With that button at x = 88 the cell starts at 10, and the others must stand at 138 and 188.
    EXPECT_EQ(find<QPushButton>("日曆")->x(), cell_left + 128);
    EXPECT_EQ(find<QPushButton>("資料夾")->x(), cell_left + 178);
    // The stamp boxes lie over the right part of the status label.
    const QRect label = window->mylabel_time->geometry();
    // geometry() is relative to the parent, so comparing the two rectangles counts on the label
    // and the box having the same one.
    const QRect box = find<QCheckBox>("免用統一發票章")->geometry();
    EXPECT_TRUE(label.contains(box.center()));
    EXPECT_GE(box.left(), label.left() + 550);
}

// Padding is space around a control, never part of it; the buyer fields end inside their panel.
TEST_F(StartUp, ControlsKeepTheirOwnSizeInsideTheirPanels) {
    open_window();
    auto* output = find<QPushButton>("輸出單據");
    EXPECT_EQ(output->width(), 140);
    EXPECT_EQ(output->geometry().center().x(), window->panels[2]->geometry().center().x());
    auto* date = find<panekit::Switch>("日期");
    // A layout that stretched the switch over its padding would make it wider than its own hint.
    EXPECT_EQ(date->width(), date->sizeHint().width());
    const QRect panel = window->panels[1]->rect();
    for (const char* name : {"買受人", "統一編號"}) {
        auto* field = find<QLineEdit>(name);
        // The field's own position counts from its direct parent, which need not be the panel.
        // mapTo turns it into the panel's coordinates, the ones rect() uses.
        const QRect in_panel(field->mapTo(window->panels[1], QPoint(0, 0)), field->size());
        EXPECT_TRUE(panel.contains(in_panel)) << name;
        EXPECT_EQ(field->width(), 250) << name;
    }
}

TEST_F(StartUp, TabRunsFromTheBuyerThroughEachRowAndTheStampsToTheOutputButton) {
    open_window();
    // focusWidget() is null while no window of the program is active, so the window must be active
    // before the focus is followed.
    window->app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->app));
    find<QLineEdit>("買受人")->setFocus();
    // The list comes to 26 stops: 2 buyer fields, 7 rows of 3 cells, 2 stamp boxes and the output
    // button.
    QStringList expected = {"買受人", "統一編號"};
    for (int row = 1; row <= 7; ++row) {
        for (const char* column : {"商品名稱", "商品數量", "商品單價"}) {
            // The columns run inside the row loop, so row 1 gives 商品名稱1, 商品數量1, 商品單價1 before row 2
            // begins. Tabbing down a column first would fail.
            expected << column + QString::number(row);
        }
    }
    expected << "免用統一發票章"
             << "負責人章"
             << "輸出單據";
    QStringList visited;
    // The name is noted before Tab is pressed, so the first entry is the field focused above. The
    // last Tab leaves the output button, and where it lands is not checked.
    for (int step = 0; step < expected.size(); ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "after " << step << " tabs";
        visited << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(StartUp, StampBoxesAreDrawnByTheKit) {
    open_window();
    // The kit's box fills with the accent colour when ticked (its own test shows the pixels).
    EXPECT_NE(window->app->findChild<panekit::CheckBox*>("免用統一發票章"), nullptr);
    EXPECT_NE(window->app->findChild<panekit::CheckBox*>("負責人章"), nullptr);
}

TEST_F(StartUp, HeaderShowsBothPicturesAndTheTitle) {
    ::testing::internal::CaptureStderr();
    open_window();
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);
    // A disabled button takes no clicks, so the logo serves as a picture only.
    EXPECT_FALSE(find<QPushButton>("logo")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("logo")->icon().isNull());
    EXPECT_NE(find<QPushButton>("logo(僅文字)"), nullptr);
    EXPECT_EQ(find<QLabel>("title")->text(), "免用統一發票收據軟體");
    EXPECT_FALSE(window->app->windowIcon().isNull());
}

TEST_F(StartUp, MissingLogoLeavesTheHeaderEmptyAndTheRestComplete) {
    ::testing::internal::CaptureStderr();
    open_window(false, {"logo.png"});
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("logo.png"), std::string::npos) << console;
    // Uses findChild directly, since the fixture's find() records a failure when the widget is
    // absent, and here absence is what is wanted.
    EXPECT_EQ(window->app->findChild<QPushButton*>("logo"), nullptr);
    EXPECT_EQ(window->app->findChild<QLabel*>("title"), nullptr);
    // The last table row, a buyer field, the output button and a stamp box stand for the rest of
    // the window. The armed timer shows that the start went on past the header.
    EXPECT_NE(find<QLineEdit>("商品名稱7"), nullptr);
    EXPECT_NE(find<QLineEdit>("統一編號"), nullptr);
    EXPECT_NE(find<QPushButton>("輸出單據"), nullptr);
    EXPECT_NE(find<QCheckBox>("負責人章"), nullptr);
    EXPECT_TRUE(window->refresh_timer->isActive());
}

TEST_F(StartUp, MissingTextLogoKeepsTheSquareLogoButLosesTheTitle) {
    ::testing::internal::CaptureStderr();
    open_window(false, {"logo(僅文字).png"});
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("logo(僅文字).png"), std::string::npos);
    EXPECT_NE(window->app->findChild<QPushButton*>("logo"), nullptr);
    // The title goes with the text logo although it is a plain label that needs no picture.
    EXPECT_EQ(window->app->findChild<QLabel*>("title"), nullptr);
}

TEST_F(StartUp, MissingIconKeepsTheDefaultIconAndOpens) {
    ::testing::internal::CaptureStderr();
    open_window(false, {"logo.ico"});
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("logo.ico"), std::string::npos);
    EXPECT_TRUE(window->app->isVisible());
    EXPECT_NE(window->app->findChild<QLabel*>("title"), nullptr);
}

// The header pictures and the icon may be missing, but a button's picture may not: the constructor
// throws, and the exception passes through open_window to the test. `window` stays null, so
// TearDown has nothing to destroy.
TEST_F(StartUp, MissingButtonPictureFailsTheBuildWithItsName) {
    try {
        open_window(false, {"資料夾.png"});
        // FAIL leaves the test at once. An exception of another type is not caught below, and
        // GoogleTest reports it as a failure.
        FAIL() << "the window was built without its folder picture";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("資料夾.png"), std::string::npos);
    }
}

TEST_F(StartUp, FirstRefreshIsArmedHalfASecondAhead) {
    open_window();
    EXPECT_TRUE(window->refresh_timer->isActive());
    // A single-shot timer fires once and then stops, so a further refresh needs it started again.
    EXPECT_TRUE(window->refresh_timer->isSingleShot());
    EXPECT_EQ(window->refresh_timer->interval(), 500);
}

TEST_F(StartUp, OnlyOneChannelMapIsRefused) {
    ensure_application();
    WindowSetup setup;
    // Only `queues` is set and `events` is left out. open_window gives both maps or neither, so
    // this test fills a WindowSetup by hand.
    setup.queues = &host.queues;
    EXPECT_THROW(ReceiptWindow{std::move(setup)}, std::invalid_argument);
}

}  // namespace
}  // namespace kestrune::window::testing
