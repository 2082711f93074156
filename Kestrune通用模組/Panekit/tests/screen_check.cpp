/*
 * Starts the running test again in a child process whose Qt sees one simulated screen, and
 * measures there whether a window and its controls lie whole on it. An environment variable tells
 * the two processes apart: without it on_screen launches the child and judges its output, with it
 * on_screen only confirms the screen and lets the test body go on. The measuring works in global
 * coordinates throughout, so that a control, the widgets around it and the screen can be compared
 * directly. fit_problems gathers text rather than failing, and expect_fits turns each line into a
 * test failure.
 */
#include "Panekit/tests/screen_check.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "common/testing/test_support.h"

namespace panekit::testing {

namespace {

constexpr const char* kChildVariable = "KESTRUNE_SMALL_SCREEN_CHILD";

std::string text(const QRect& rect) {
    std::ostringstream out;
    out << rect.width() << "x" << rect.height() << "+" << rect.x() << "+" << rect.y();
    return out.str();
}

std::string factor_text(double factor) {
    std::ostringstream out;
    out << factor;
    return out.str();
}

// geometry() is relative to the parent for a child widget, so the origin is mapped to global
// coordinates instead.
QRect global_rect(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

bool is_control(const QWidget& widget) {
    // A label is judged by its content alone: one with neither text nor picture shows nothing that
    // could be cut off.
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return !label->text().isEmpty() || !label->pixmap().isNull();
    }
    return widget.focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(&widget);
}

// The scroll area whose contents are `widget`, or null.
const QScrollArea* scroll_area_of_contents(const QWidget& widget) {
    const QWidget* viewport = widget.parentWidget();
    const QWidget* area = viewport != nullptr ? viewport->parentWidget() : nullptr;
    const auto* scroll = qobject_cast<const QScrollArea*>(area);
    // Being a grandchild of a scroll area is not enough; the widget must be the one the area
    // scrolls.
    return scroll != nullptr && scroll->widget() == &widget ? scroll : nullptr;
}

// Why `control` cannot be seen whole in `window`, or "".
std::string control_problem(const QWidget& window, const QWidget& control) {
    QRect rect = global_rect(control);
    // Walks outwards from the control's parent up to `window`, testing the current rectangle
    // against each holder.
    for (const QWidget* holder = control.parentWidget(); holder != nullptr;
         holder = holder->parentWidget()) {
        if (!global_rect(*holder).contains(rect)) {
            return describe(control) + " is cut by " + describe(*holder);
        }
        if (const QScrollArea* scroll = scroll_area_of_contents(*holder)) {
            // Reachable by scrolling: from here on the scroll area's own place must fit.
            rect = global_rect(*scroll);
            // The loop steps on to the scroll area's parent, so the viewport is never tested. A
            // control at y 900 in contents 1000 high passes in an area 400 high, although it is
            // scrolled out of sight.
            holder = scroll;
        }
        if (holder == &window) {
            break;
        }
    }
    const QRect available = window.screen()->availableGeometry();
    if (!available.contains(rect)) {
        return describe(control) + " is off the screen's available area " + text(available);
    }
    return "";
}

// True in the child process run_on_screen starts.
bool in_small_screen_child() {
    return std::getenv(kChildVariable) != nullptr;
}

void run_on_screen(QSize logical, double factor) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    kestrune::testing::ScratchFolder folder("small-screen");
    const std::filesystem::path config = folder / "screen.json";
    std::ostringstream json;
    // The screen is described in device pixels: 1280x720 at 1.5 is written as 1920x1080, which
    // QT_SCALE_FACTOR divides back to 1280x720. With dpr 1 and equal DPI values, the scaling comes
    // from that variable alone.
    json << R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": )"
         << std::lround(logical.width() * factor) << R"(, "height": )"
         << std::lround(logical.height() * factor)
         << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    kestrune::testing::write_file(config, json.str());
    // `env` sets the variables for the child only. /proc/self/exe is Linux's link to the running
    // program, so the child is this same test binary.
    const kestrune::testing::ProgramResult result = kestrune::testing::run_program(
        {"env", std::string(kChildVariable) + "=1", "QT_SCALE_FACTOR=" + factor_text(factor),
         "QT_QPA_PLATFORM=offscreen:configfile=" + config.string(),
         std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name});
    // A filter that matches nothing passes too: the child must have run this one test.
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos)
        << result.out << result.err;
}

std::string screen_problem(QSize logical, double factor) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The exact comparison of doubles works for 1, 1.5 and 2, which binary floating point holds
    // without rounding.
    if (screen->geometry().size() == logical && screen->devicePixelRatio() == factor) {
        return "";
    }
    return "the screen is " + text(screen->geometry()) + " at " +
           factor_text(screen->devicePixelRatio()) + "x, not " + text(QRect({}, logical)) + " at " +
           factor_text(factor) + "x";
}

}  // namespace

std::string scale_name(const ::testing::TestParamInfo<double>& info) {
    std::string name = "at_" + factor_text(info.param) + "x";
    // GoogleTest accepts only letters, digits and underscores in a parameter name, so the point of
    // 1.5 has to go.
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

bool on_screen(QSize logical, double factor) {
    // Tested first, or the child would start a child of its own.
    if (in_small_screen_child()) {
        EXPECT_EQ(screen_problem(logical, factor), "");
        return true;
    }
    run_on_screen(logical, factor);
    return false;
}

bool on_small_screen(double factor) {
    return on_screen(kSmallScreen, factor);
}

std::vector<std::string> fit_problems(const QWidget& window) {
    std::vector<std::string> problems;
    const QRect available = window.screen()->availableGeometry();
    if (!available.contains(window.frameGeometry())) {
        problems.push_back("the frame " + text(window.frameGeometry()) + " of " + describe(window) +
                           " is not inside the available area " + text(available));
    }
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // isVisible() needs the window to be shown; before that no control is examined, only the
        // frame. Child widgets that are windows themselves have a place of their own on the screen
        // and are skipped.
        if (widget->isVisible() && !widget->isWindow() && is_control(*widget)) {
            if (std::string problem = control_problem(window, *widget); !problem.empty()) {
                problems.push_back(std::move(problem));
            }
        }
    }
    return problems;
}

void expect_fits(const QWidget& window) {
    for (const std::string& problem : fit_problems(window)) {
        ADD_FAILURE() << problem;
    }
}

std::string describe(const QWidget& widget) {
    return std::string(widget.metaObject()->className()) + " \"" +
           widget.objectName().toStdString() + "\" " + text(global_rect(widget));
}

}  // namespace panekit::testing
