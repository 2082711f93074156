// The module loaded the way the host loads it: dlopen, dlsym "GUI", real channel maps, the
// operator closing the window, and the close sequence that follows.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "common/testing/qt_application.h"
#include "model/gui_entry.h"

namespace {

using namespace kestrune::channels;

// The handle is a function-local static, so dlopen runs once per process and later tests reuse the
// loaded module. A failed load is recorded here and gives null, as does a missing symbol, so each
// caller asserts on the result before calling it.
GuiEntry load_gui() {
    static void* module = dlopen(KESTRUNE_LIB_DIR "/libGUI.so", RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    return reinterpret_cast<GuiEntry>(dlsym(module, kGuiEntryName));
}

// Closes the main window as soon as it is shown, like an operator would.
void close_window_when_shown() {
    // Has to run before gui(): the timer fires once an event loop is running, and after the call
    // the test has no other chance to close the window.
    auto* poll = new QTimer(&kestrune::testing::qt_application());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "app" && widget->isVisible()) {
                widget->close();
                poll->deleteLater();
            }
        }
    });
    poll->start(50);
}

// Each Host starts with fresh queues and unset events, so the sizes a test reads count only what
// its own run sent.
struct Host {
    QueueMap queues{{"get_receipt", std::make_shared<Queue>()}, {"end", std::make_shared<Queue>()}};
    EventMap events{{"get_receipt", std::make_shared<Event>()}, {"end", std::make_shared<Event>()}};
};

TEST(GuiModule, ClosingTheWindowSendsTheCloseSequence) {
    kestrune::testing::qt_application();
    const GuiEntry gui = load_gui();
    ASSERT_NE(gui, nullptr);
    Host host;
    close_window_when_shown();
    gui(&host.queues, &host.events);
    EXPECT_TRUE(host.events["end"]->is_set());
    EXPECT_FALSE(host.events["get_receipt"]->is_set());
    ASSERT_EQ(host.queues["end"]->size(), 1u);
    // The close message is an entry without a value: the size shows that something was put, and
    // the empty value tells it from a real request.
    EXPECT_FALSE(host.queues["end"]->get().has_value());
    ASSERT_EQ(host.queues["get_receipt"]->size(), 1u);
    EXPECT_FALSE(host.queues["get_receipt"]->get().has_value());
}

TEST(GuiModule, StandaloneStartClosesWithoutError) {
    kestrune::testing::qt_application();
    const GuiEntry gui = load_gui();
    ASSERT_NE(gui, nullptr);
    close_window_when_shown();
    EXPECT_NO_THROW(gui(nullptr, nullptr));
}

TEST(GuiModule, MissingEndEventRaisesAfterTheEndMessage) {
    kestrune::testing::qt_application();
    const GuiEntry gui = load_gui();
    ASSERT_NE(gui, nullptr);
    Host host;
    // With the queue kept and its event gone, the close sequence gets through its first step and
    // then throws. The untouched get_receipt queue shows that its message comes after the end
    // event.
    host.events.erase("end");
    close_window_when_shown();
    EXPECT_THROW(gui(&host.queues, &host.events), std::out_of_range);
    EXPECT_EQ(host.queues["end"]->size(), 1u);
    EXPECT_EQ(host.queues["get_receipt"]->size(), 0u);
}

TEST(GuiModule, OneMapAloneIsRefusedBeforeAnyWindow) {
    kestrune::testing::qt_application();
    const GuiEntry gui = load_gui();
    ASSERT_NE(gui, nullptr);
    Host host;
    // No closer is armed here, so the refusal has to come before a window opens and waits for one.
    EXPECT_THROW(gui(&host.queues, nullptr), std::invalid_argument);
}

}  // namespace
