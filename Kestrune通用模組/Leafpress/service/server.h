// The office service's front (leafpress-service; protocol in service_protocol.h): takes callers
// on the listening socket, serves each on a thread of its own, converts with the OfficePool, and
// ends when asked (STOP, a stop signal), once no caller has been connected for the idle time, or
// once its program file has been replaced or removed (program_file.h): checked every second and
// before each document is taken. A caller whose document arrives after that sees its connection
// end unanswered, once the socket is gone, and starts the program installed now.
//
// Callers of another user are closed unanswered and logged (SO_PEERCRED). Each conversion works
// on the service's private copy in the folder's work/: the caller's document is read through its
// descriptor into "<n>.docx", and the office is handed the copy's descriptor and the caller's
// output descriptor (never a name) and converts straight into the latter; the copy is removed
// whatever happens. The copy
// is refused, before any office sees it, unless it is a Word package and nothing else (the same
// check as the library's, word_package.h): a caller that skipped its own check gets no other
// format converted.
//
// Thread rule: run() on one thread; request_stop() from any thread or a signal handler.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "message_socket.h"
#include "office_pool.h"
#include "program_file.h"
#include "service_folder.h"
#include "service_log.h"

namespace leafpress {

struct ServerSettings {
    std::chrono::seconds idle_time{300};
    PoolSettings pool;
    // The package check module (word_package.h): every document is checked with it before an
    // office sees it, whatever its caller checked.
    std::filesystem::path package_check;
};

class Server {
  public:
    // Serves on `listening`, the socket of `folder`. Throws std::system_error when it cannot
    // make its wake-up pipe, std::runtime_error when the package check cannot be loaded,
    // std::filesystem::filesystem_error when it cannot tell its own program file.
    Server(MessageSocket listening, ServiceFolder folder, ServerSettings settings, ServiceLog& log);
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Serves until a stop is requested or no caller has been connected for the idle time. Then
    // removes the socket (a new caller starts a new service), answers the requests in hand,
    // closes every connection and ends every office before it returns.
    void run();

    // Asks run() to stop; `signal` names the stop signal that asked, 0 for none. Async-signal-safe.
    void request_stop(int signal = 0) noexcept;

  private:
    using Clock = std::chrono::steady_clock;

    struct Caller {
        MessageSocket socket;
        ucred peer{};
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void accept_caller();
    // The conversation with one caller, on its own thread.
    void serve(Caller& caller) noexcept;
    // One CONVERT request; the reply to send.
    std::string convert(const std::vector<Descriptor>& descriptors, const Caller& caller);
    // Joins the threads of callers that have left; true when any had.
    bool end_finished_callers();
    void wake() noexcept;
    // The log line for a stop because the program file was replaced.
    std::string program_replaced() const;

    MessageSocket listening_;
    const ServiceFolder folder_;
    const ServerSettings settings_;
    ServiceLog& log_;
    OfficePool pool_;
    void (*check_word_package_)(const char* path);
    Descriptor wake_read_;
    Descriptor wake_write_;
    std::atomic<bool> stop_requested_{false};
    std::atomic<int> stop_signal_{0};
    std::list<std::unique_ptr<Caller>> callers_;  // run()'s thread alone adds and removes
    std::atomic<std::uint64_t> documents_{0};
    const ProgramFile program_;
    // Set once run() no longer listens and the socket is gone.
    std::atomic<bool> listening_closed_{false};
};

}  // namespace leafpress
