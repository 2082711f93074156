/*
 * Carries signals from a handler to an ordinary thread through a pipe, where `on_stop` may do work
 * a handler may not. The pipe is a file-level variable because a handler receives no object; the
 * constructor overwrites it, hence one StopSignals at a time.
 */
#include "host/platform/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kestrune::receipt {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's two ends; a handler may only touch what async-signal-safe code may.
int pipe_ends[2] = {-1, -1};

extern "C" void on_signal(int signal) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &number, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int signal)> on_stop) : on_stop_(std::move(on_stop)) {
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot watch for stop signals");
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // The pipe exists before the first handler is installed, so an early signal waits in it until
    // the thread reads.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &action, &previous_[i]);
    }
    thread_ = std::thread([this] { watch(); });
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    // Bytes already in the pipe are read before this one, so signals caught earlier still reach
    // `on_stop` before join() returns.
    const unsigned char end = 0;  // not a signal: the thread's cue to end
    [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &end, 1);
    thread_.join();
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    pipe_ends[0] = pipe_ends[1] = -1;
}

void StopSignals::watch() {
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = ::read(pipe_ends[0], &number, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || number == 0) {
            return;
        }
        int expected = 0;
        // Only the first signal is kept: after SIGTERM then SIGINT, received() stays SIGTERM,
        // though `on_stop` runs for both.
        received_.compare_exchange_strong(expected, number);
        on_stop_(number);
    }
}

}  // namespace kestrune::receipt
