#include "service_client.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "child_process.h"
#include "helper_location.h"
#include "service_protocol.h"

namespace leafpress {
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A running service greets at once; one that does not within this long is stuck.
constexpr auto kGreetingTimeout = 5s;
// A service binds its socket before it reports that it runs; it has this long to do so.
constexpr auto kStartTimeout = 10s;
// Once the service could not be started, callers convert by themselves for this long.
constexpr auto kRetryStartAfter = 60s;
// The service enforces the conversion time-out itself; its answer may take a little longer.
constexpr auto kAnswerMargin = 5s;
// How long a stop request waits for the service to say it stops.
constexpr auto kStopAnswerTimeout = 5s;

ServiceAnswer unavailable(std::string reason) {
    return {ServiceOutcome::unavailable, std::move(reason)};
}

std::optional<pid_t> number_after(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return std::nullopt;
    }
    text.remove_prefix(prefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// Waits for the greeting of the service at the other end of `socket`; its process id, or
// nullopt (with `why`) when it is not a service of this user speaking our protocol.
std::optional<pid_t> greeted(const MessageSocket& socket, std::string& why) {
    Message greeting;
    const auto received = socket.receive(greeting, Clock::now() + kGreetingTimeout);
    if (received != MessageSocket::Received::message) {
        why = received == MessageSocket::Received::timed_out ? "the service did not greet"
                                                             : "the service closed the connection";
        return std::nullopt;
    }
    const std::optional<pid_t> pid = number_after(greeting.text, protocol::kGreeting);
    if (!pid) {
        why = "the service speaks another protocol (\"" + greeting.text + "\")";
        return std::nullopt;
    }
    try {
        if (socket.peer().uid != ::geteuid()) {
            why = "the service's socket belongs to another user";
            return std::nullopt;
        }
    } catch (const std::system_error& error) {
        why = error.what();
        return std::nullopt;
    }
    return pid;
}

// A connection to the service of `folder` that has greeted; throws std::system_error when
// nothing listens (ENOENT, ECONNREFUSED) or it cannot connect, std::runtime_error when the
// listener does not greet as a service of ours.
MessageSocket greeted_connection(const ServiceFolder& folder, pid_t* service_pid = nullptr) {
    MessageSocket socket = MessageSocket::connect_to(folder.socket());
    std::string why;
    const std::optional<pid_t> pid = greeted(socket, why);
    if (!pid) {
        throw std::runtime_error(why);
    }
    if (service_pid != nullptr) {
        *service_pid = *pid;
    }
    return socket;
}

bool nobody_listens(const std::system_error& error) {
    return error.code() == std::errc::no_such_file_or_directory ||
           error.code() == std::errc::connection_refused;
}

}  // namespace

ServiceAnswer ServiceClient::convert(const fs::path& input, int output) {
    if (Clock::now() < retry_after_) {
        return unavailable("the service could not be started a moment ago");
    }
    const Descriptor in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        throw std::runtime_error("cannot read " + input.string() + ": " + std::strerror(errno));
    }
    for (int attempt = 1;; ++attempt) {
        std::string why;
        if (!socket_ && !connect(why)) {
            return unavailable(why);
        }
        bool stale = false;
        ServiceAnswer answer = ask(in.get(), output, stale);
        if (!stale || attempt == 2) {
            return answer;
        }
    }
}

ServiceAnswer ServiceClient::ask(int input, int output, bool& stale) {
    stale = false;
    if (!socket_.send(protocol::kConvert, {input, output})) {
        socket_.close();
        stale = true;
        return unavailable("the service has gone");
    }
    // Either the answer in `answer`, or the connection is closed and `answer` says why.
    const auto wait_for = [this](Message& answer, std::chrono::milliseconds timeout) {
        const auto received = socket_.receive(answer, Clock::now() + timeout);
        if (received != MessageSocket::Received::message) {
            socket_.close();
            answer.text =
                received == MessageSocket::Received::timed_out
                    ? "the service did not answer within " + std::to_string(timeout.count()) + " ms"
                    : "the service ended the connection";
        }
        return received;
    };

    Message answer;
    // Before an office has the document, the service may have to start one, or wait for one
    // busy with another caller's document.
    const auto first = wait_for(answer, options_.startup_timeout + options_.conversion_timeout);
    if (first != MessageSocket::Received::message) {
        // A connection that ended before an office had the document was most likely closed by
        // a service that went idle meanwhile.
        stale = first == MessageSocket::Received::closed;
        return unavailable(answer.text);
    }
    if (const std::optional<pid_t> office = number_after(answer.text, protocol::kTaken)) {
        if (options_.on_request_sent) {
            try {
                options_.on_request_sent(*office);
            } catch (...) {
                socket_.close();  // its answer would otherwise answer the next request
                throw;
            }
        }
        const auto timeout = options_.conversion_timeout +
                             std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerMargin);
        const auto received = wait_for(answer, timeout);
        if (received == MessageSocket::Received::timed_out) {
            // The document has held an office past this caller's time-box (the service, started
            // by another caller, may allow more): final, or it would hold a second office too.
            return {ServiceOutcome::refused,
                    "the service's office did not answer within " +
                        std::to_string(timeout.count()) +
                        " ms of taking the document (a conversion may take " +
                        std::to_string(options_.conversion_timeout.count()) +
                        " ms), so it was given up"};
        }
        if (received != MessageSocket::Received::message) {
            return unavailable(answer.text);  // the service ended: its office may be to blame
        }
    }
    const std::string_view text = answer.text;
    if (text == protocol::kOk) {
        return {ServiceOutcome::converted, {}};
    }
    if (text.starts_with(protocol::kRefused)) {
        return {ServiceOutcome::refused, std::string(text.substr(protocol::kRefused.size()))};
    }
    if (text.starts_with(protocol::kFailed)) {
        return unavailable(std::string(text.substr(protocol::kFailed.size())));
    }
    socket_.close();
    return unavailable("the service gave an answer nobody asked for: \"" + answer.text + "\"");
}

bool ServiceClient::connect(std::string& why) {
    try {
        const ServiceFolder folder = ServiceFolder::open();
        try {
            socket_ = greeted_connection(folder);
            return true;
        } catch (const std::system_error& error) {
            if (!nobody_listens(error)) {
                throw;
            }
        }
        if (!start(why)) {
            retry_after_ = Clock::now() + kRetryStartAfter;
            return false;
        }
        socket_ = greeted_connection(folder);
        return true;
    } catch (const std::exception& error) {
        socket_.close();
        why = error.what();
        return false;
    }
}

bool ServiceClient::start(std::string& why) const {
    const fs::path program = options_.service_program.empty()
                                 ? find_internal_program("leafpress-service")
                                 : options_.service_program;
    const std::vector<std::string> arguments = {
        "--serve",
        "--idle-seconds",
        std::to_string(options_.service_idle_time.count()),
        "--conversions-per-office",
        std::to_string(options_.conversions_per_office),
        "--office-memory-ceiling",
        std::to_string(options_.office_memory_ceiling),
        "--startup-timeout-ms",
        std::to_string(options_.startup_timeout.count()),
        "--conversion-timeout-ms",
        std::to_string(options_.conversion_timeout.count()),
    };
    pid_t pid = -1;
    try {
        // Its own session, no descriptor of ours, nothing on our streams: a caller's pipes end
        // when the caller ends, whatever the service does.
        pid = spawn_program(program, arguments, {.keep_error = false, .own_session = true});
    } catch (const std::system_error& error) {
        why = error.what();
        return false;
    }
    // The program forks the service off and exits once the service listens.
    const std::optional<int> status = wait_for_exit(pid, kStartTimeout);
    if (!status) {
        ::kill(pid, SIGKILL);
        wait_for_exit(pid, kStartTimeout);
        why = "the service did not start within " + std::to_string(kStartTimeout.count()) + " s";
        return false;
    }
    if (*status != 0) {
        why = "the service could not start (" + describe_status(*status) + "; see " +
              ServiceFolder::open().log().string() + ")";
        return false;
    }
    return true;
}

std::optional<pid_t> running_service(const ServiceFolder& folder) {
    try {
        pid_t pid = -1;
        greeted_connection(folder, &pid);
        return pid;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool stop_service(const ServiceFolder& folder, std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    try {
        const MessageSocket socket = greeted_connection(folder);
        Message answer;
        if (!socket.send(protocol::kStop) ||
            socket.receive(answer, Clock::now() + kStopAnswerTimeout) !=
                MessageSocket::Received::message ||
            answer.text != protocol::kStopping) {
            return false;
        }
    } catch (const std::exception&) {
        // Nobody listens (any more): a service may still be ending; its lock tells.
    }
    // The service holds its lock until its very end.
    const Descriptor lock(::open(folder.lock().c_str(), O_RDONLY | O_CLOEXEC));
    if (!lock) {
        return errno == ENOENT;
    }
    for (;;) {
        if (::flock(lock.get(), LOCK_SH | LOCK_NB) == 0) {
            ::flock(lock.get(), LOCK_UN);
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

}  // namespace leafpress
