#include "window_fixture.h"

#include "common/testing/qt_application.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace kestrune::window::testing {

// There is no "receipt_outcome" queue here, so hand_off reports the request as sent and awaits no
// outcome unless a test adds that queue.
HostChannels::HostChannels() {
    for (const char* name : {"get_receipt", "end"}) {
        queues[name] = std::make_shared<channels::Queue>();
        events[name] = std::make_shared<channels::Event>();
    }
}

void ensure_application() {
    kestrune::testing::qt_application();
}

// The character travels as the event's text with an unknown key, so characters that no key carries
// arrive too. The loop goes by UTF-16 unit: a character outside the basic plane would come as two
// halves.
void type_into(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void WindowTest::SetUp() {
    ensure_application();
    ASSERT_TRUE(module_dir.isValid());
    settings_file = std::filesystem::path(module_dir.path().toStdString()) / "receipt-window.ini";
}

void WindowTest::TearDown() {
    // The window goes first, while the host maps and the output stream it points to still exist.
    window.reset();
    QCoreApplication::processEvents();
}

void WindowTest::open_window(bool standalone, const std::vector<std::string>& missing) {
    namespace fs = std::filesystem;
    const fs::path pictures = fs::path(module_dir.path().toStdString()) / "格式範本";
    fs::create_directories(pictures);
    for (const auto& file : fs::directory_iterator(KESTRUNE_PICTURES)) {
        const std::string name = file.path().filename().string();
        // A missing picture is only not copied, never deleted. If an earlier open_window in the
        // same test copied it, it is still there.
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) {
            fs::copy_file(file.path(), pictures / name, fs::copy_options::overwrite_existing);
        }
    }
    // The page the ? button opens by default, as the build wrote it into the data folder.
    fs::copy_file(
        KESTRUNE_PRODUCT_PAGE,
        fs::path(module_dir.path().toStdString()) / fs::path(KESTRUNE_PRODUCT_PAGE).filename(),
        fs::copy_options::overwrite_existing);
    WindowSetup setup;
    if (!standalone) {
        setup.queues = &host.queues;
        setup.events = &host.events;
    }
    setup.module_folder = module_dir.path().toStdString();
    setup.launcher = launcher;
    setup.standalone_output = &standalone_output;
    setup.settings_file = settings_file;
    if (!real_questions) {
        // The lambda shares the asker with the test, so a changed `answer` counts at the next
        // question even while the window is open.
        setup.ask = [asker = asker](QWidget*, const Question& question) {
            asker->questions.push_back(question);
            return asker->answer;
        };
    }
    if (today) {
        // The date is read at each call, so a test can move the day under an open window.
        setup.today = [today = today] { return *today; };
    }
    window = std::make_unique<ReceiptWindow>(std::move(setup));
    window->app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->app));
}

void WindowTest::type(const QString& name, const QString& text) {
    auto* edit = find<QLineEdit>(name);
    ASSERT_NE(edit, nullptr);
    edit->clear();
    type_into(edit, text);
    // The entry must end up with exactly the typed text. For input that a field refuses or
    // changes, call type_into instead.
    ASSERT_EQ(edit->text(), text);
}

QString WindowTest::caption() const {
    return window->set_button.cget("輸出單據", "text").toString();
}

}  // namespace kestrune::window::testing
