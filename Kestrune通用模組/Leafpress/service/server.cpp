/*
 * Accepts callers on one thread and serves each on its own. run() polls the listening socket and a
 * wake-up pipe; accept_caller() starts a thread in serve(), which answers that caller's requests
 * one after another, documents through convert(). The threads report back through atomics (`done`,
 * stop_requested_) followed by a byte in the pipe. When the loop ends, run() first closes and
 * removes the socket and sets listening_closed_, and only then joins the threads, because a thread
 * in serve() may be waiting for that flag.
 */
#include "server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/loadable_module.h"
#include "descriptor_copy.h"
#include "service_protocol.h"

namespace leafpress {
namespace fs = std::filesystem;

namespace {

// More callers than this at once means something is leaking connections; the rest convert by
// themselves.
constexpr std::size_t kMaxCallers = 64;

// How often a service without documents to take looks whether its program file was replaced.
constexpr std::chrono::seconds kProgramCheck{1};

// Whether `fd` is a regular file open for `access` (O_RDONLY or O_WRONLY; O_RDWR serves both).
bool usable(int fd, int access) {
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    // A bad descriptor makes fcntl return -1, whose access bits mean nothing, hence the test of
    // `flags` before they are compared.
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flags >= 0 &&
           ((flags & O_ACCMODE) == access || (flags & O_ACCMODE) == O_RDWR);
}

// Removes the service's copy of one document when the conversion is over.
struct Copy {
    fs::path docx;
    ~Copy() {
        std::error_code ignored;
        // The overload with an error code does not report a failed removal by throwing, which
        // would end the process from a destructor.
        fs::remove(docx, ignored);
    }
};

std::string refused(const std::string& reason) {
    return std::string(protocol::kRefused) + reason;
}

std::string failed(const std::string& reason) {
    return std::string(protocol::kFailed) + reason;
}

}  // namespace

std::string Server::program_replaced() const {
    return "the program file " + program_.path().string() +
           " was replaced or removed: stopping, so the next caller starts the one installed now";
}

// pool_ and check_word_package_ are built from settings_, not from the moved-from parameter, so
// settings_ must stay declared before them. The log is held by reference and must outlive the
// server.
Server::Server(MessageSocket listening, ServiceFolder folder, ServerSettings settings,
               ServiceLog& log)
    : listening_(std::move(listening)),
      folder_(std::move(folder)),
      settings_(std::move(settings)),
      log_(log),
      pool_(settings_.pool, [&log](const std::string& line) { log.write(line); }),
      check_word_package_(reinterpret_cast<decltype(check_word_package_)>(
          kestrune::module_entry(settings_.package_check, "leafpress_check_word_package"))) {
    int pipe[2];
    // Non-blocking at both ends: run() can read until the pipe is empty, and a signal handler
    // never hangs on a full one. Close-on-exec keeps both ends out of programs started later.
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
    }
    wake_read_.reset(pipe[0]);
    wake_write_.reset(pipe[1]);
}

void Server::request_stop(int signal) noexcept {
    if (signal != 0) {
        // Stored before the flag, so that run(), once it sees the flag, also finds the signal that
        // set it.
        stop_signal_ = signal;
    }
    stop_requested_ = true;
    wake();
}

void Server::wake() noexcept {
    const char byte = 0;
    // A full pipe may drop this byte without harm: the unread ones already wake poll().
    [[maybe_unused]] const ssize_t ignored = ::write(wake_write_.get(), &byte, 1);
}

void Server::run() {
    auto last_caller = Clock::now();  // when the last caller left
    for (;;) {
        // The idle time counts from the moment a departed caller is collected here, not from its
        // last request.
        if (end_finished_callers()) {
            last_caller = Clock::now();
        }
        std::chrono::milliseconds wait = kProgramCheck;
        if (callers_.empty()) {
            // With an idle time of 300 s and 299.6 s gone, this waits 400 ms instead of 1000.
            // Rounding up avoids waits of 0 ms that would spin through the last fraction of a
            // millisecond.
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(
                                      last_caller + settings_.idle_time - Clock::now()));
        }
        // Past the deadline the wait is negative, which poll() would take as "wait for ever"; 0
        // makes it return at once.
        const int wait_ms =
            static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
        pollfd ready[2] = {{listening_.fd(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
        const int polled = ::poll(ready, 2, wait_ms);
        if (polled < 0 && errno == EINTR) {
            // If a stop signal interrupted the wait, its handler has left a byte in the pipe, so
            // the next poll() returns at once.
            continue;
        }
        if (polled < 0) {
            log_.write(std::string("cannot wait for callers: ") + std::strerror(errno));
            break;
        }
        if ((ready[1].revents & POLLIN) != 0) {
            char drained[64];
            // Several wake-ups may have piled up; bytes left behind would make each later poll()
            // return immediately. The bytes carry no meaning, the flags do.
            while (::read(wake_read_.get(), drained, sizeof drained) > 0) {
            }
        }
        if (stop_requested_) {
            if (const int signal = stop_signal_; signal != 0) {
                log_.write("stopping on signal " + std::to_string(signal) + " (" +
                           strsignal(signal) + ")");
            }
            break;
        }
        // Looked at before accepting, so a caller that is just connecting is not taken by an
        // outdated program.
        if (program_.replaced()) {
            log_.write(program_replaced());
            break;
        }
        if ((ready[0].revents & POLLIN) != 0) {
            accept_caller();
            continue;
        }
        // Nobody waits to connect (checked just now), and nobody has for the idle time.
        if (polled == 0 && callers_.empty() && Clock::now() >= last_caller + settings_.idle_time) {
            log_.write("no caller for " + std::to_string(settings_.idle_time.count()) +
                       " s: stopping");
            break;
        }
    }

    // The order matters: threads waiting in serve() are let go only when the socket is closed and
    // its removal has been tried, so their callers do not find this service again.
    listening_.close();
    std::error_code ignored;
    fs::remove(folder_.socket(), ignored);
    listening_closed_ = true;
    listening_closed_.notify_all();
    // Every connection is told first and joined afterwards, so the threads wind up side by side.
    // Only reading is shut down: a reply in hand can still be sent.
    for (const std::unique_ptr<Caller>& caller : callers_) {
        caller->socket.shut_down_reading();
    }
    for (const std::unique_ptr<Caller>& caller : callers_) {
        caller->thread.join();
    }
    // Only after the joins: destroying a std::thread that is still joinable ends the process.
    callers_.clear();
}

bool Server::end_finished_callers() {
    bool any = false;
    for (auto caller = callers_.begin(); caller != callers_.end();) {
        if ((*caller)->done) {
            (*caller)->thread.join();
            // erase() returns the next element, so the loop advances only in the other branch.
            caller = callers_.erase(caller);
            any = true;
        } else {
            ++caller;
        }
    }
    return any;
}

void Server::accept_caller() {
    auto caller = std::make_unique<Caller>();
    try {
        // Until the push_back below, `caller` belongs to this function alone, so each early return
        // drops the connection with it.
        caller->socket = listening_.accept();
        caller->peer = caller->socket.peer();
    } catch (const std::system_error& error) {
        log_.write(error.what());
        return;
    }
    const ucred& peer = caller->peer;
    if (peer.uid != ::geteuid()) {
        log_.write("refused a caller of user " + std::to_string(peer.uid) + " (process " +
                   std::to_string(peer.pid) + "): the service serves its own user only");
        return;
    }
    // With 64 in the list the 65th is turned away. Callers that have left count until
    // end_finished_callers() removes them.
    if (callers_.size() >= kMaxCallers) {
        log_.write("refused process " + std::to_string(peer.pid) + ": already " +
                   std::to_string(kMaxCallers) + " callers");
        return;
    }
    Caller& served = *caller;
    // In the list before its thread starts: the list owns the Caller, and the thread's reference
    // stays valid because only the pointer moves.
    callers_.push_back(std::move(caller));
    served.thread = std::thread([this, &served] { serve(served); });
}

// An exception leaving a thread would end the whole service, so it is caught and logged here and
// costs only this one connection.
void Server::serve(Caller& caller) noexcept {
    try {
        if (caller.socket.send(std::string(protocol::kGreeting) + std::to_string(::getpid()))) {
            Message request;
            while (caller.socket.receive(request) == MessageSocket::Received::message) {
                std::string reply;
                if (request.text == protocol::kConvert && program_.replaced()) {
                    // Not with this program: the caller, seeing the connection end before an
                    // office had its document, asks again and starts the program now installed.
                    // It must not find this service listening by then.
                    log_.write(program_replaced());
                    // Must come before the wait: it is run(), once stopped, that sets
                    // listening_closed_. If the flag is already set, the wait returns at once.
                    request_stop();
                    listening_closed_.wait(false);
                    break;
                }
                if (request.text == protocol::kConvert) {
                    reply = convert(request.descriptors, caller);
                } else if (request.text == protocol::kStop) {
                    log_.write("stop asked by process " + std::to_string(caller.peer.pid));
                    reply = protocol::kStopping;
                    // The reply still gets out after this, since run() shuts down only the reading
                    // side and then joins this thread.
                    request_stop();
                } else {
                    // Cut to 40 characters, so a long request does not come back whole in the
                    // reply.
                    reply = refused("unknown request \"" + request.text.substr(0, 40) + "\"");
                }
                if (!caller.socket.send(reply)) {
                    break;
                }
            }
        }
    } catch (const std::exception& error) {
        log_.write(std::string("a caller's connection failed: ") + error.what());
    }
    // The last use of `caller`: once run() sees the flag it may join this thread and free the
    // Caller. wake() touches only the server; without it the departure would be noticed at the
    // next poll() time-out.
    caller.done = true;
    wake();
}

std::string Server::convert(const std::vector<Descriptor>& descriptors, const Caller& caller) {
    if (descriptors.size() != 2) {
        return failed("a request carries two descriptors, this one " +
                      std::to_string(descriptors.size()));
    }
    const int input = descriptors[0].get();
    const int output = descriptors[1].get();
    if (!usable(input, O_RDONLY)) {
        return refused("the document is not a regular file open for reading");
    }
    if (!usable(output, O_WRONLY)) {
        return refused("the PDF's file is not a regular file open for writing");
    }
    // The atomic increment gives each thread a number of its own: the first document becomes
    // "1.docx".
    const std::string number = std::to_string(++documents_);
    // Declared before the descriptor, so it is destroyed after it: the copy is closed, then
    // removed, on every way out.
    const Copy copies{folder_.work() / (number + ".docx")};
    const std::string caller_name = "process " + std::to_string(caller.peer.pid);

    // Read and written through this one descriptor: the office is handed it, never the name.
    const Descriptor copy(::open(copies.docx.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!copy) {
        return failed("cannot make a private copy in " + folder_.work().string() + ": " +
                      std::strerror(errno));
    }
    if (const CopyFailure failure = copy_contents(input, copy.get())) {
        const std::string reason = std::strerror(failure.error);
        // A read error concerns the caller's document and is refused; a write error concerns the
        // service's own folder and is a failure.
        return failure.side == CopyFailure::Side::reading
                   ? refused("cannot read the document: " + reason)
                   : failed("cannot make a private copy in " + folder_.work().string() + ": " +
                            reason);
    }

    try {
        // The check reports by throwing. It looks at the copy, the same file the office gets, so a
        // change to the caller's original after copying makes no difference.
        check_word_package_(copies.docx.c_str());
    } catch (const std::exception& error) {
        log_.write("refused a document of " + caller_name + ": " + error.what());
        return refused(error.what());
    }

    const auto start = Clock::now();
    // The office writes the PDF straight into the caller's file, through its descriptor.
    const PoolReply reply = pool_.convert(copy.get(), output, [&caller](pid_t office) {
        // Goes out while the conversion is under way, ahead of the final reply. The result is not
        // looked at: serve() finds out that a caller has gone when it sends the reply.
        caller.socket.send(std::string(protocol::kTaken) + std::to_string(office));
    });
    if (reply.kind != PoolReply::Kind::converted) {
        const bool final = reply.kind == PoolReply::Kind::refused;
        log_.write((final ? "refused a document of " : "could not convert for ") + caller_name +
                   ": " + reply.reason);
        return final ? refused(reply.reason) : failed(reply.reason);
    }

    log_.write("converted a document for " + caller_name + " in " + seconds_since(start));
    return std::string(protocol::kOk);
}

}  // namespace leafpress
