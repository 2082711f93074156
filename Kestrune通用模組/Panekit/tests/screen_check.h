// For window tests: whether a window fits a small screen at a scale factor. Qt reads the scale
// factor (QT_SCALE_FACTOR) and the offscreen platform's screen once, when the application starts,
// so each factor runs in a process of its own (on_small_screen): the same test again, in a child
// process whose Qt sees one screen of kSmallScreen logical pixels at the factor (the offscreen
// platform's screen given by its JSON configuration file).
//
// Thread rule: GUI thread only (the checks); on_small_screen from a test body.
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <string>
#include <vector>

class QWidget;

namespace panekit::testing {

// A small laptop's screen in logical pixels: 2560x1440 at 2x, 1920x1080 at 1.5x.
inline constexpr QSize kSmallScreen(1280, 720);
// The scale factors every window is tried at.
inline constexpr double kScaleFactors[] = {1.0, 1.5, 2.0};

// The name of a case for its factor, for INSTANTIATE_TEST_SUITE_P: "at_1x", "at_1_5x", "at_2x".
std::string scale_name(const ::testing::TestParamInfo<double>& info);

// For a test body: in the test program, runs this same test again in a child process on a
// screen of `logical` pixels (that many times `factor` device pixels, rounded) at `factor`,
// records a failure (with the child's output) unless it passes, and returns false: the test ends
// there. In that child, records a failure unless the screen is `logical` at `factor`, and returns
// true: the test goes on to build and check its window.
bool on_screen(QSize logical, double factor);

// on_screen(kSmallScreen, factor).
bool on_small_screen(double factor);

// What does not fit, one line each; empty when `window` fits:
// - its frame outside its screen's available area;
// - a visible control (a widget that takes focus, a label, a button) cut by the window or by a
//   widget it lies in, or off the screen. A control inside a QScrollArea's contents counts as
//   reachable when it lies within those contents (and the scroll area itself fits).
std::vector<std::string> fit_problems(const QWidget& window);

// Records a test failure for each of fit_problems(window).
void expect_fits(const QWidget& window);

// A short description of `widget` for a failure message: its class, name and global geometry.
std::string describe(const QWidget& widget);

}  // namespace panekit::testing
