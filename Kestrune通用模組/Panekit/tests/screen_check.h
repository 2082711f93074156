// For window tests: whether a window fits a small screen at a scale factor. Qt reads the scale
// factor (QT_SCALE_FACTOR) and the offscreen platform's screen once, when the application starts,
// so each factor runs in a process of its own: a test calls run_on_small_screen, which runs that
// same test again in a child process whose Qt sees one screen of kSmallScreen logical pixels at
// the factor (the offscreen platform's screen given by its JSON configuration file); in that
// child, in_small_screen_child() is true and the test builds its window and checks it.
//
// Thread rule: GUI thread only (the checks); run_on_small_screen from a test body.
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

// True in the child process run_on_small_screen starts.
bool in_small_screen_child();

// Runs the current test again in a child process on kSmallScreen at `factor` and records a
// failure (with the child's output) unless it passes. REQUIRES: not in_small_screen_child().
void run_on_small_screen(double factor);

// "" when the application's primary screen is kSmallScreen at `factor`; else what it is.
std::string screen_problem(double factor);

// What does not fit, one line each; empty when `window` fits:
// - its frame outside its screen's available area;
// - a visible control (a widget that takes focus, a label, a button) cut by the window or by a
//   widget it lies in, or off the screen. A control inside a QScrollArea's contents counts as
//   reachable when it lies within those contents (and the scroll area itself fits).
std::vector<std::string> fit_problems(const QWidget& window);

// A short description of `widget` for a failure message: its class, name and global geometry.
std::string describe(const QWidget& widget);

}  // namespace panekit::testing
