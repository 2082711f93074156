// One running office helper (leafpress-office) and the socket its requests travel on.
//
// The helper runs in its own process group, so ending it also ends anything it started.
// Not thread-safe: the owning Leafpress serialises calls.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

namespace leafpress {

// The office did not answer in time; it has been killed. A document that keeps an office busy
// this long is the document's problem, not the office's, so callers report it rather than retry.
class OfficeTimeout : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class OfficeProcess {
  public:
    // Starts `helper` and waits up to `startup_timeout` for it to report that the office is
    // loaded. Throws std::runtime_error when it cannot start or fails, OfficeTimeout when it does
    // not answer in time (it is then killed).
    OfficeProcess(const std::filesystem::path& helper, std::chrono::milliseconds startup_timeout);
    // Lets the helper end by closing its input; kills it when it does not end promptly.
    ~OfficeProcess();
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // Asks the office to convert the Word document open for reading at `input` to a PDF in the
    // file open for writing at `output`; the helper is given both descriptors (it never opens
    // either file by name, and reads `input` from its start), and waits up to `timeout` for the
    // answer. `on_taken`, when set, is called with the helper's pid once the office has taken the
    // request. Returns false, and the helper is reaped, when it had ended before taking the
    // request: it never saw the document.
    // Throws std::runtime_error with the office's reason when it refuses the document (it stays
    // usable) or dies after taking the request, and OfficeTimeout when it does not answer in
    // time (it is killed and reaped). After a false return or a throw, check running().
    bool convert(int input, int output, std::chrono::milliseconds timeout,
                 const std::function<void(pid_t)>& on_taken);

    // False once the helper has ended, whatever the cause; an ended helper is reaped.
    bool running();
    // The helper's resident memory in bytes (the office runs inside it); 0 when it has ended or
    // the system does not tell.
    std::size_t resident_bytes() const;
    pid_t pid() const { return pid_; }
    // Which confinement layers hold in the helper, as it reported them when it started, e.g.
    // "network namespace on, seccomp network filter on" (office/confinement.h).
    const std::string& confinement() const { return confinement_; }
    // How the last helper ended, e.g. "killed by signal 9 (Killed)"; empty while it runs.
    const std::string& ended() const { return ended_; }

  private:
    using Clock = std::chrono::steady_clock;

    // The next reply line, or nullopt when the helper's stream ended (it is then reaped, and
    // ended_ says how). Throws, killing the helper, when no line comes by `deadline` (`timeout`
    // and `waiting_for` word the message) or the stream fails.
    std::optional<std::string> read_line(Clock::time_point deadline,
                                         std::chrono::milliseconds timeout,
                                         const char* waiting_for);
    // Sends `text` with `descriptors` attached. False when the helper has ended (it is then
    // reaped).
    bool send(const std::string& text, std::initializer_list<int> descriptors);
    void kill_and_reap();
    // Waits for the helper to end (killing it when it lingers), records how in ended_.
    void reap();

    pid_t pid_ = -1;
    int socket_ = -1;
    std::string buffer_;
    std::string ended_;
    std::string confinement_;
};

}  // namespace leafpress
