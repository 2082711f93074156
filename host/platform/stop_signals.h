// SIGTERM (logout, shutdown, `kill`), SIGINT (Ctrl-C) and SIGHUP (the terminal closed) as a
// request to stop, not an end on the spot: the receipt in hand is finished first, so the folder
// never holds half a receipt and the journal never a request without its outcome.
//
// While a StopSignals lives, the three signals are caught (a handler writes the signal's number
// to a pipe, the only thing it does); a thread of its own reads the pipe and calls `on_stop`
// with the number, once per signal. Programs started meanwhile get the default dispositions back
// with exec, and the signal mask is not touched, so they stop on these signals as usual.
//
// One StopSignals at a time in a process. Thread rule: `on_stop` runs on the StopSignals' thread.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace kestrune::receipt {

class StopSignals {
  public:
    // Installs the handlers and starts the thread. Throws std::system_error when it cannot.
    explicit StopSignals(std::function<void(int signal)> on_stop);
    // Ends the thread and puts the dispositions back as they were.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal received, or 0.
    int received() const { return received_; }

  private:
    void watch();

    std::function<void(int)> on_stop_;
    std::atomic<int> received_{0};
    struct sigaction previous_[3] = {};
    std::thread thread_;
};

}  // namespace kestrune::receipt
