/*
 * Runs the helper as a child process and talks to it in lines over a socket pair. The constructor
 * starts it and waits for READY; convert() then passes a request to send() and takes the replies
 * from read_line(), one request at a time. When the stream ends or goes wrong, reap() or
 * kill_and_reap() collects the child, sets pid_ and socket_ to -1 and notes in ended_ how it
 * ended. A negative pid_ thus means there is no helper. A reply left unread would be taken for the
 * answer to the next request.
 */
#include "office_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "child_process.h"

namespace leafpress {
namespace {

using namespace std::chrono_literals;

// A request: this line, the document's and the PDF's descriptors attached (office_main.cpp).
constexpr const char* kConvertLine = "CONVERT\n";
// How long an office that was asked to end (its stream closed) may take before it is killed.
constexpr auto kExitGrace = 2s;

std::runtime_error system_error(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

}  // namespace

OfficeProcess::OfficeProcess(const std::filesystem::path& helper,
                             std::chrono::milliseconds startup_timeout) {
    int sockets[2];
    // A stream keeps no message bounds, so read_line() has to split the replies at line ends.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        throw system_error("cannot create the office's socket", errno);
    }
    socket_ = sockets[0];
    try {
        // Own process group: a kill reaches whatever the office started.
        pid_ = spawn_program(helper, {}, {.stream = sockets[1], .keep_error = true});
    } catch (const std::system_error& error) {
        ::close(sockets[1]);
        ::close(socket_);
        // A constructor that throws runs no destructor, so both ends are closed by hand before
        // this.
        throw std::runtime_error("cannot start the office helper " + helper.string() + ": " +
                                 error.code().message());
    }
    ::close(sockets[1]);

    const std::optional<std::string> line =
        read_line(Clock::now() + startup_timeout, startup_timeout, "starting");
    if (line && (*line == "READY" || line->starts_with("READY "))) {
        // The report starts at index 6, after "READY" and a space; a bare "READY" has 5 characters
        // and gives "not reported".
        confinement_ = line->size() > 6 ? line->substr(6) : "not reported";
        return;
    }
    if (!line) {
        throw std::runtime_error("the office ended while starting (" + ended_ + ")");
    }
    const std::string reason =
        line->starts_with("ERR ") ? line->substr(4) : "it said \"" + *line + "\"";
    // The helper still runs here and no destructor will follow the throw, so it must be ended now.
    kill_and_reap();
    throw std::runtime_error("the office could not start: " + reason);
}

OfficeProcess::~OfficeProcess() {
    if (pid_ < 0) {
        return;
    }
    ::close(socket_);  // the helper reads the end of its input and exits
    socket_ = -1;
    // The helper has 2 s to leave by itself; then its whole group is killed, and the second wait
    // collects it.
    if (!wait_for_exit(pid_, kExitGrace)) {
        ::kill(-pid_, SIGKILL);
        wait_for_exit(pid_, kExitGrace);
    }
}

bool OfficeProcess::convert(int input, int output, std::chrono::milliseconds timeout,
                            const std::function<void(pid_t)>& on_taken) {
    // One deadline covers both replies: with a timeout of 60 s and TAKEN after 20 s, 40 s remain
    // for the result, and the time spent in on_taken counts too.
    const auto deadline = Clock::now() + timeout;
    if (!send(kConvertLine, {input, output})) {
        return false;
    }
    std::optional<std::string> line = read_line(deadline, timeout, "converting");
    if (!line) {
        return false;  // it had ended before our request arrived
    }
    // This reply is the turning point: an end of the stream before it returns false, an end after
    // it throws, since the office already had the document. OK or ERR may also come without it.
    if (*line == "TAKEN") {
        if (on_taken) {
            try {
                on_taken(pid_);
            } catch (...) {
                kill_and_reap();  // its reply would otherwise answer the next request
                throw;
            }
        }
        line = read_line(deadline, timeout, "converting");
        if (!line) {
            throw std::runtime_error("the office ended while converting (" + ended_ + ")");
        }
    }
    if (*line == "OK") {
        return true;
    }
    // Replies and requests are still in step after a refusal, so the helper is kept for the next
    // document.
    if (line->starts_with("ERR ")) {
        throw std::runtime_error(line->substr(4));
    }
    // After an unknown line the replies can no longer be matched to requests, so this helper is
    // given up.
    kill_and_reap();
    throw std::runtime_error("the office gave an answer nobody asked for: \"" + *line + "\"");
}

std::size_t OfficeProcess::resident_bytes() const {
    if (pid_ < 0) {
        return 0;
    }
    // /proc/<pid>/statm: sizes in pages, the second field the resident set.
    std::ifstream statm("/proc/" + std::to_string(pid_) + "/statm");
    std::size_t total_pages = 0;
    std::size_t resident_pages = 0;
    if (!(statm >> total_pages >> resident_pages)) {
        return 0;
    }
    // For example, 25600 pages of 4096 bytes give 104857600 bytes.
    return resident_pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

bool OfficeProcess::running() {
    // A wait of zero only asks. Once the exit is collected the system may reuse the number, so
    // pid_ is dropped, or a later kill could hit a stranger.
    if (pid_ >= 0 && wait_for_exit(pid_, 0ms)) {
        ::close(socket_);
        socket_ = -1;
        pid_ = -1;
    }
    return pid_ >= 0;
}

std::optional<std::string> OfficeProcess::read_line(Clock::time_point deadline,
                                                    std::chrono::milliseconds timeout,
                                                    const char* waiting_for) {
    for (;;) {
        // One read may bring several lines: if TAKEN and OK arrive together, the first call
        // returns TAKEN and the next finds OK here without waiting. Looking here first also lets a
        // line already buffered count after the deadline.
        if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) {
            kill_and_reap();
            throw OfficeTimeout("the office did not answer within " +
                                std::to_string(timeout.count()) + " ms while " + waiting_for +
                                ", so it was stopped");
        }
        pollfd ready{socket_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR) {
            const int error = errno;
            kill_and_reap();
            throw system_error("cannot wait for the office", error);
        }
        if (polled <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t got = ::read(socket_, chunk, sizeof chunk);
        if (got > 0) {
            buffer_.append(chunk, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            // The stream ended or the read failed; reap() also drops an unfinished line from
            // buffer_.
            reap();
            return std::nullopt;
        }
    }
}

bool OfficeProcess::send(const std::string& text, std::initializer_list<int> descriptors) {
    constexpr std::size_t kMaxDescriptors = 2;
    if (descriptors.size() > kMaxDescriptors) {
        throw std::logic_error("a request carries at most two descriptors");
    }
    const char* data = text.data();
    size_t left = text.size();
    bool attach = descriptors.size() > 0;
    // The stream may take only part of the text: if 3 of the 8 bytes of kConvertLine go, the next
    // pass sends the other 5 without descriptors, which would otherwise arrive twice. After EINTR
    // nothing has gone, so attach stays set.
    while (left > 0) {
        // The descriptors travel with the first bytes that go.
        iovec bytes{const_cast<char*>(data), left};
        alignas(cmsghdr) char control[CMSG_SPACE(kMaxDescriptors * sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &bytes;
        message.msg_iovlen = 1;
        if (attach) {
            const std::size_t size = descriptors.size() * sizeof(int);
            message.msg_control = control;
            message.msg_controllen = CMSG_SPACE(size);
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(size);
            std::memcpy(CMSG_DATA(header), descriptors.begin(), size);
        }
        const ssize_t sent = ::sendmsg(socket_, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            reap();
            return false;
        }
        data += sent;
        left -= static_cast<size_t>(sent);
        attach = false;
    }
    return true;
}

// The minus sign addresses the process group. pid_ must still name the helper: with -1 the signal
// would be aimed at process 1.
void OfficeProcess::kill_and_reap() {
    ::kill(-pid_, SIGKILL);
    reap();
}

void OfficeProcess::reap() {
    // Collecting comes before the fields are reset, as the waits and the kill need pid_.
    std::optional<int> status = wait_for_exit(pid_, kExitGrace);
    if (!status) {  // its stream closed but it lingers: do not wait for it any longer
        ::kill(-pid_, SIGKILL);
        status = wait_for_exit(pid_, kExitGrace);
    }
    ::close(socket_);
    socket_ = -1;
    pid_ = -1;
    buffer_.clear();
    ended_ = status ? describe_status(*status) : "did not end";
}

}  // namespace leafpress
