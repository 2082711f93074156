// The receipt window and its date picker on a small laptop's screen (1280x720 logical pixels)
// at scale 1, 1.5 and 2, each factor in a process of its own (Panekit/tests/screen_check.h):
// each window whole on the screen with every control in view and no scroll bar, and the pictures
// drawn from artwork of at least twice their size at 2x. At 1x the window looks exactly as it
// always has.
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Panekit/tests/screen_check.h"
#include "window_fixture.h"

namespace kestrune::window::testing {
namespace {

using panekit::testing::expect_fits;
using panekit::testing::fit_problems;

// The window as it has looked at 1x, on the date below (model/tests/data).
const QString kLookAt1x = QString(KESTRUNE_TEST_DATA) + "/receipt_window_1x.png";
const QDate kLookDate(2026, 12, 18);
const QSize kSizeAt1x(778, 601);

class SmallScreen : public WindowTest, public ::testing::WithParamInterface<double> {};

TEST_P(SmallScreen, TheWindowFitsWithItsPicturesSharp) {
    if (!panekit::testing::on_small_screen(GetParam())) {
        return;
    }
    open_window();
    expect_fits(*window->app);
    EXPECT_EQ(window->app->size(), kSizeAt1x);  // logical pixels: the same at every factor
    const auto expect_no_scroll_bar = [this] {
        const QScrollArea* area = window->app->scroll_area();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    };
    expect_no_scroll_bar();
    for (const char* name : {"logo", "logo(僅文字)", "資料夾", "日曆", "問號"}) {
        const auto* button = find<QPushButton>(name);
        const QPixmap shown =
            button->icon().pixmap(button->iconSize(), button->devicePixelRatio(),
                                  button->isEnabled() ? QIcon::Normal : QIcon::Disabled);
        EXPECT_GE(shown.devicePixelRatio(), GetParam()) << name;
        EXPECT_GE(shown.width(), std::floor(button->iconSize().width() * GetParam())) << name;
    }

    // Why a buyer's number is wrong shows whole, inside the buyer panel, and goes with the fix.
    type("統一編號", "12345678");
    ASSERT_FALSE(find<QLabel>("統一編號_說明")->text().isEmpty());
    // The panel's growth reaches the window through the layouts' posted requests.
    QTest::qWaitFor([this] { return fit_problems(*window->app).empty(); }, 2000);
    expect_fits(*window->app);
    expect_no_scroll_bar();
    type("統一編號", "04595257");
    EXPECT_EQ(find<QLabel>("統一編號_說明")->text(), "");
    QTest::qWaitFor([this] { return window->app->size() == kSizeAt1x; }, 2000);
    EXPECT_EQ(window->app->size(), kSizeAt1x);
}

TEST_P(SmallScreen, TheDatePickerFitsOverTheWindow) {
    if (!panekit::testing::on_small_screen(GetParam())) {
        return;
    }
    open_window();
    QTest::mouseClick(find<QPushButton>("日曆"), Qt::LeftButton);
    auto* picker = window->app->findChild<QWidget*>("setting_window");
    ASSERT_NE(picker, nullptr);
    QTest::qWait(150);  // it is shown again once it stops staying on top
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    expect_fits(*picker);
    EXPECT_TRUE(window->app->frameGeometry().contains(picker->frameGeometry().center()))
        << "the picker opens over the window";
}

INSTANTIATE_TEST_SUITE_P(Scales, SmallScreen, ::testing::ValuesIn(panekit::testing::kScaleFactors),
                         panekit::testing::scale_name);

// The window grabbed at 1x against its look before it learned to fit small screens, pixel by
// pixel: a colour may differ slightly (text drawn by another font version), a place may not.
using ReceiptWindowLook = WindowTest;

TEST_F(ReceiptWindowLook, IsAsBeforeAt1x) {
    today = std::make_shared<QDate>(kLookDate);
    open_window();
    QTest::qWait(700);  // the first refresh has run
    const QImage shown = window->app->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage before(kLookAt1x);
    ASSERT_FALSE(before.isNull()) << "cannot read " << kLookAt1x.toStdString();
    ASSERT_EQ(shown.size(), before.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = before.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b)) >
                48) {
                ++differing;
            }
        }
    }
    EXPECT_LE(differing, shown.width() * shown.height() / 1000)
        << "pixels that differ from " << kLookAt1x.toStdString();
}

}  // namespace
}  // namespace kestrune::window::testing
