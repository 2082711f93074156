// Where fitted_geometry puts a window: a table of windows and screens, each checked for the
// window's size, its frame inside the available area, and where it sits.
#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <cstdlib>
#include <optional>

#include "Panekit/screen_fit.h"

namespace panekit {
namespace {

constexpr QMargins kFrame(8, 40, 8, 8);

struct FitCase {
    const char* what;
    QSize wanted;
    QRect available;
    QPoint centre;
    QSize size;                      // the inside's size
    std::optional<QPoint> frame_at;  // the frame's top left; nullopt: centred on `centre`
};

const FitCase kCases[] = {
    {"fits: centred on the screen", {400, 300}, {0, 0, 1280, 720}, {640, 360}, {400, 300}, {}},
    {"taller than the screen: as tall as the screen leaves, whole width",
     {500, 900},
     {0, 0, 1280, 720},
     {640, 360},
     {500, 672},
     QPoint(383, 0)},
    {"larger both ways: fills the available area",
     {2000, 1000},
     {0, 30, 1280, 690},
     {640, 375},
     {1264, 642},
     QPoint(0, 30)},
    {"centred on an owner near the bottom right: moved in",
     {400, 300},
     {0, 0, 1280, 720},
     {1250, 700},
     {400, 300},
     QPoint(864, 372)},
    {"centred on an owner partly off the top left: moved in",
     {400, 300},
     {0, 0, 1280, 720},
     {-50, -20},
     {400, 300},
     QPoint(0, 0)},
    {"a second screen to the right: stays on it",
     {400, 300},
     {1280, 0, 1280, 720},
     {1300, 360},
     {400, 300},
     QPoint(1280, 187)},
};

TEST(FittedGeometry, KeepsTheWindowWholeOnTheScreen) {
    for (const FitCase& fit : kCases) {
        SCOPED_TRACE(fit.what);
        const QRect inside = fitted_geometry(fit.wanted, kFrame, fit.available, fit.centre);
        const QRect frame = inside.marginsAdded(kFrame);
        EXPECT_EQ(inside.size(), fit.size);
        EXPECT_TRUE(fit.available.contains(frame));
        if (fit.frame_at) {
            EXPECT_EQ(frame.topLeft(), *fit.frame_at);
        } else {
            EXPECT_LE(std::abs(frame.center().x() - fit.centre.x()), 1);
            EXPECT_LE(std::abs(frame.center().y() - fit.centre.y()), 1);
        }
    }
}

}  // namespace
}  // namespace panekit
