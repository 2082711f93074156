// One receipt window per configuration: a second start brings the first one's window to the
// front and ends, so an operator never has two windows (and two running numbers in flight).
//
// The first start of the window for a settings file holds a lock (flock, which the kernel
// releases however the program ends) and listens on a local socket beside it, both in the user's
// runtime folder (XDG_RUNTIME_DIR) and named after the settings file: two configurations (two
// shops on one account, or two tests) keep a window each. A later start finds the lock taken,
// connects, sends "raise"; the first brings its visible windows to the front (the receipt window,
// or 賣方設定 while it is open) and answers "raised". The requests, the book and the export are
// separate programs and never ask.
//
// The socket is a plain Unix stream socket (owner-only) watched with QSocketNotifier, and each
// message one line ("raise\n", "raised\n"): the window's start links no network library.
//
// Thread rule: GUI thread, after a QApplication exists; the answers are given by its event loop.
#pragma once

#include <QObject>
#include <chrono>
#include <filesystem>
#include <memory>

#include "host/platform/program_log.h"

class QSocketNotifier;

namespace kestrune::receipt {

class OneWindow : public QObject {
    Q_OBJECT
  public:
    enum class Claim {
        ours,              // this program has the window: go on and show it
        raised_elsewhere,  // another start has it and brought it to the front
        silent_elsewhere,  // another start has it but did not answer in time
    };

    // For the configuration in `settings_file`; `warn` hears why the window could not be
    // claimed properly (no runtime folder, a socket that cannot listen), which never stops it.
    OneWindow(const std::filesystem::path& settings_file, Warn warn);
    ~OneWindow() override;
    OneWindow(const OneWindow&) = delete;
    OneWindow& operator=(const OneWindow&) = delete;

    // Takes the window for this program, or asks the program that has it to raise its window,
    // waiting at most `wait` for its answer (it may still be starting). Call once.
    Claim claim(std::chrono::milliseconds wait = std::chrono::seconds(10));

  private:
    void listen();
    void answer_next();

    std::filesystem::path lock_file_;
    std::filesystem::path socket_;
    Warn warn_;
    int lock_ = -1;
    int server_ = -1;  // listening while this start has the window
    std::unique_ptr<QSocketNotifier> incoming_;
};

}  // namespace kestrune::receipt
