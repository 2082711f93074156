// Set_Button, Set_Table, the toggles and label binding on real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <string>

#include "Panekit/appearance.h"
#include "Panekit/callback_guard.h"
#include "Panekit/grid.h"
#include "Panekit/set_button.h"
#include "Panekit/set_table.h"
#include "Panekit/toggles.h"
#include "common/testing/qt_application.h"

namespace panekit {
namespace {

class Widgets : public ::testing::Test {
  protected:
    // Members are initialised in the order they are declared, so this must stay above `master`: a
    // QWidget cannot be constructed before the application exists. The comma expression runs the
    // call and then yields true.
    bool application_ready = (kestrune::testing::qt_application(), true);  // before any widget
    QWidget master;
};

TEST_F(Widgets, NamedButtonIsReadAndChangedByName) {
    Set_Button buttons;
    int clicks = 0;
    ButtonOptions options;
    options.button_name = "輸出單據";
    options.text = "輸出單據";
    options.width = 140;
    options.button_event = [&clicks] { ++clicks; };
    QPushButton* button = buttons.add_button(&master, options);
    EXPECT_EQ(button->objectName(), "輸出單據");
    EXPECT_EQ(buttons.cget("輸出單據", "text").toString(), "輸出單據");
    EXPECT_EQ(buttons.cget("輸出單據", "width").toInt(), 140);
    // Only the text is set in the second set of options. The click further down shows that the
    // handler given at creation survives configure.
    ButtonOptions change;
    change.text = "輸出中.";
    buttons.configure("輸出單據", change);
    EXPECT_EQ(button->text(), "輸出中.");
    EXPECT_EQ(buttons.cget("輸出單據", "text").toString(), "輸出中.");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// A name that was never added gives out_of_range, while an unknown option or a name already taken
// gives invalid_argument.
TEST_F(Widgets, UnknownButtonNameOrOptionIsAClearError) {
    Set_Button buttons;
    EXPECT_THROW(buttons.cget("nope", "text"), std::out_of_range);
    ButtonOptions options;
    options.button_name = "a";
    buttons.add_button(&master, options);
    EXPECT_THROW(buttons.cget("a", "colour"), std::invalid_argument);
    EXPECT_THROW(buttons.add_button(&master, options), std::invalid_argument);
}

TEST_F(Widgets, MissingPictureNamesTheFile) {
    Set_Button buttons;
    ButtonOptions options;
    options.image_path = "/no/such/資料夾.png";
    try {
        buttons.add_button(&master, options);
        // Reached only when nothing was thrown. FAIL returns from the test instead of throwing, so
        // the handler below does not catch it.
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/no/such/資料夾.png"), std::string::npos);
    }
}

TEST_F(Widgets, FailingClickHandlerIsReportedAndTheButtonStillWorks) {
    Set_Button buttons;
    int clicks = 0;
    ButtonOptions options;
    options.button_event = [&clicks] {
        // Counted before throwing, so the failed click is included and the second one brings the
        // total to 2.
        if (++clicks == 1) {
            throw std::runtime_error("first click fails");
        }
    };
    QPushButton* button = buttons.add_button(&master, options);
    ::testing::internal::CaptureStderr();
    QTest::mouseClick(button, Qt::LeftButton);
    // The exception must not travel on through Qt's event handling; its message is expected on
    // stderr, and the second click shows that the connection is still there.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("first click fails"),
              std::string::npos);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

TEST_F(Widgets, SetTableReadsFieldsByCaption) {
    Set_Table table(&master);
    table.add_entry_name("買受人");
    table.add_entry_name("統一編號");
    // The spaces around the digits must come back untouched: get does not trim. A field nobody
    // typed in gives an empty string, and an unknown caption throws.
    QTest::keyClicks(table.entry("統一編號"), " 1234 ");
    EXPECT_EQ(table.get("統一編號"), " 1234 ");
    EXPECT_EQ(table.get("買受人"), "");
    EXPECT_THROW(table.get("地址"), std::out_of_range);
    EXPECT_THROW(table.add_entry_name("買受人"), std::invalid_argument);
}

// In a master wider than captions and fields need (the buyer inset is 395 pixels), the fields
// start right after the widest caption and end inside the master.
TEST_F(Widgets, SetTableFieldsStayInsideAWideMaster) {
    master.setFixedSize(395, 100);
    Set_Table table(&master);
    table.add_entry_name("買受人");
    table.add_entry_name("統一編號");
    master.show();
    // Makes the layout compute its geometry now, without waiting for the event loop.
    master.layout()->activate();
    // The second row holds the longer of the two captions, which sets the width of the caption
    // column. Both fields must begin exactly there, so no gap is allowed between the columns.
    const int captions = grid_of(&master)->itemAtPosition(1, 0)->sizeHint().width();
    for (const char* caption : {"買受人", "統一編號"}) {
        const QRect field = table.entry(caption)->geometry();
        EXPECT_EQ(field.left(), captions) << caption;
        // QRect's right() is the last pixel inside, so in a master 395 wide it may be 394 at most.
        EXPECT_LE(field.right(), master.width() - 1) << caption;
        EXPECT_EQ(field.width(), 250) << caption;
    }
}

TEST_F(Widgets, ToggleStoresItsValueBeforeCallingTheHandler) {
    ObservableText value;  // neither on nor off
    QString seen;
    ToggleOptions options;
    options.text = "章";
    options.variable = &value;
    // Reads the bound text from within the handler, so `seen` becomes "on" only if the value was
    // stored before the call.
    options.command = [&] { seen = value.get(); };
    QCheckBox* box = make_check_box(&master, options);
    box->adjustSize();  // the click lands on the box's caption
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(seen, "on");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(seen, "off");
    value.set("on");  // from code: the box follows, the handler is not called
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(seen, "off");
}

// How many pixels of the check box's box are drawn in the accent colour.
int accent_pixels(CheckBox* box) {
    const QImage image = box->grab().toImage();
    const QRect area = box->box_rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixelColor(x, y) == QColor(colors::kAccent) ? 1 : 0;
        }
    }
    return count;
}

// WCAG's contrast ratio of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every text colour of the palette against what it is drawn on, in every state, at least 4.5:1
// (WCAG AA): disabled buttons and placeholders included.
TEST_F(Widgets, EveryTextIsReadableInEveryState) {
    set_dark_blue_appearance();
    // Read after the appearance is set, since the checks are about the palette it installs.
    const QPalette palette = QApplication::palette();
    const struct {
        QPalette::ColorRole text;
        QPalette::ColorRole background;
        const char* what;
    } pairs[] = {{QPalette::Text, QPalette::Base, "field text"},
                 {QPalette::PlaceholderText, QPalette::Base, "placeholder"},
                 {QPalette::WindowText, QPalette::Window, "caption"},
                 {QPalette::WindowText, QPalette::AlternateBase, "caption on a panel"},
                 {QPalette::ButtonText, QPalette::Button, "button"},
                 {QPalette::HighlightedText, QPalette::Highlight, "selection"},
                 {QPalette::ToolTipText, QPalette::ToolTipBase, "tool tip"},
                 {QPalette::Link, QPalette::Window, "link"}};
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto& pair : pairs) {
            // The group appears as Qt's enum number: 0 is Active, 1 Disabled and 2 Inactive.
            SCOPED_TRACE(std::string(pair.what) + " in group " + std::to_string(group));
            EXPECT_GE(
                contrast(palette.color(group, pair.text), palette.color(group, pair.background)),
                4.5);
        }
    }
}

// Drawn, not only declared: a disabled push button's caption stands out from its face.
TEST_F(Widgets, ADisabledButtonIsReadableAsDrawn) {
    set_dark_blue_appearance();
    QPushButton button("重新列印");  // made after the look is set, as every window's widgets are
    button.setFont(font("Microsoft JhengHei", 11, false));
    button.adjustSize();
    button.setEnabled(false);
    const QImage image = button.grab().toImage();
    // Inside the frame: the face, and the caption's glyphs on it.
    const QRect inside = image.rect().adjusted(5, 5, -5, -5);
    // The face colour is sampled at the left edge of the inner area, halfway down, where the
    // centred caption is not expected to reach.
    const QColor face = image.pixelColor(inside.left(), inside.center().y());
    double best = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The best pixel decides: glyph edges are blended with the face and score low, while a
            // pixel wholly covered by a stroke shows the caption's real colour. Starting from 1 is
            // starting from no contrast at all.
            best = std::max(best, contrast(image.pixelColor(x, y), face));
        }
    }
    EXPECT_GE(best, 4.5);
}

// A ticked box is told from an empty one at a glance: filled with the accent colour.
TEST_F(Widgets, TickedCheckBoxIsDrawnInTheAccentColour) {
    set_dark_blue_appearance();
    ObservableText value;
    ToggleOptions options;
    options.text = "免用統一發票章";
    options.variable = &value;
    options.bg_color = colors::kPanel;
    CheckBox* box = make_check_box(&master, options);
    box->adjustSize();
    const QRect area = box->box_rect();
    // Without a real area the later comparison would mean little: an empty rectangle would put the
    // threshold at zero.
    ASSERT_GE(area.width(), 10);
    // The bound text is still null here, which is not the on-value, so the box starts cleared.
    EXPECT_EQ(accent_pixels(box), 0);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->isChecked());
    // A third is enough to tell a fill from a mere outline and leaves space for the tick and the
    // blended edge. A 13x13 box needs more than 169 / 3 = 56 pixels.
    EXPECT_GT(accent_pixels(box), area.width() * area.height() / 3);
    value.set("off");
    // grab() paints the widget anew, so the change made from code is visible at once without an
    // event loop.
    EXPECT_EQ(accent_pixels(box), 0);
}

TEST_F(Widgets, SwitchStartsFromItsVariable) {
    // The text is already "on" before the switch exists, so no change signal arrives; the state
    // has to be read while binding.
    ObservableText value("on");
    ToggleOptions options;
    options.text = "日期";
    options.variable = &value;
    Switch* control = make_switch(&master, options);
    EXPECT_TRUE(control->isChecked());
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(value.get(), "off");
}

TEST_F(Widgets, BoundLabelFollowsItsText) {
    ObservableText text("總額0元");
    QLabel label;
    // Binding must copy the present text as well as follow later changes, and the two expectations
    // check one each.
    bind_label(&label, &text);
    EXPECT_EQ(label.text(), "總額0元");
    text.set("金額超過上限");
    EXPECT_EQ(label.text(), "金額超過上限");
}

TEST_F(Widgets, CallbackGuardSwallowsAndReports) {
    ::testing::internal::CaptureStderr();
    // An exception escaping from run_callback would fail the test, so reaching the comparison
    // already shows it was caught. The second argument ends up in the message, whose wording is
    // compared in full.
    run_callback([] { throw std::logic_error("bad"); }, "timer");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Exception in timer callback: bad\n");
}

}  // namespace
}  // namespace panekit
