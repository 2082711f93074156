// The shared fixture of the window tests: a QApplication for the whole test program, a copy of
// the pictures and the ? page in a scratch data folder (so a test can remove one), real channel maps, a
// launcher that records what it was asked to open, and helpers to find widgets by object name.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/receipt_window.h"

namespace kestrune::window::testing {

// Opens nothing: remembers each request; open_url answers through `url_answer`.
class RecordingLauncher : public Launcher {
  public:
    void open_folder(const std::filesystem::path& folder) override { folders.push_back(folder); }
    bool open_url(const QUrl& address) override {
        urls.push_back(address);
        return url_answer ? url_answer(address) : true;
    }

    bool open_document(const std::filesystem::path& document) override {
        documents.push_back(document);
        return true;
    }

    std::vector<std::filesystem::path> folders;
    std::vector<QUrl> urls;
    std::vector<std::filesystem::path> documents;
    std::function<bool(const QUrl&)> url_answer;
};

// Answers the window's questions instead of a person: remembers each and answers `answer`.
struct RecordingAsker {
    std::vector<Question> questions;
    bool answer = true;
    // The reasons of the last question, one line each.
    QStringList last_reasons() const {
        return questions.empty() ? QStringList() : questions.back().reasons;
    }
};

// The host's channels "get_receipt" and "end".
struct HostChannels {
    HostChannels();
    channels::QueueMap queues;
    channels::EventMap events;
    channels::Queue& queue(const char* name) { return channels::channel(queues, name); }
    channels::Event& event(const char* name) { return channels::channel(events, name); }
};

void ensure_application();

// Types `text` into `widget` key by key, as the keyboard (or an input method, for Chinese and
// full-width characters) would deliver it.
void type_into(QWidget* widget, const QString& text);

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window with the pictures (minus `missing`), the host channels unless
    // `standalone`, and shows it. Questions go to `asker` unless `real_questions` is set; the
    // clock is `today` when set; the stamp choices are kept in `settings_file`.
    void open_window(bool standalone = false, const std::vector<std::string>& missing = {});

    template <class T = QWidget>
    T* find(const QString& name) const {
        T* widget = window->app->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << "no widget named " << name.toStdString();
        return widget;
    }
    // Types `text` into the entry named `name` (a table cell such as "商品數量1" or a buyer field).
    void type(const QString& name, const QString& text);
    QString status() const { return window->mylabel_time_text->get(); }
    QString caption() const;

    QTemporaryDir module_dir;
    std::filesystem::path settings_file;  // in module_dir, set up by SetUp
    std::shared_ptr<RecordingAsker> asker = std::make_shared<RecordingAsker>();
    bool real_questions = false;
    std::shared_ptr<QDate> today;  // null: the real clock
    HostChannels host;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::ostringstream standalone_output;
    std::unique_ptr<ReceiptWindow> window;
};

}  // namespace kestrune::window::testing
