// One end of a connection between the Leafpress library and the user's office service: a Unix
// socket of whole messages (SOCK_SEQPACKET), each a short UTF-8 text, some carrying open file
// descriptors (SCM_RIGHTS). Whole messages need no framing: one send is one receive.
//
// Descriptors received are close-on-exec, so no program started later inherits them.
// Move-only; the destructor closes the socket. Thread rule: one thread at a time, except
// shut_down_reading(), which any thread may call to end a receive() waiting elsewhere.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace leafpress {

// An open file descriptor, closed when the object dies.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

struct Message {
    std::string text;
    std::vector<Descriptor> descriptors;
};

class MessageSocket {
  public:
    using Clock = std::chrono::steady_clock;

    // The largest message received whole; longer ones are cut to this size.
    static constexpr std::size_t kMaxMessage = 64 * 1024;

    MessageSocket() = default;
    explicit MessageSocket(Descriptor socket) : socket_(std::move(socket)) {}

    // Connects to the socket file `path`. Throws std::system_error: ENOENT when there is no
    // socket, ECONNREFUSED when nobody listens on it.
    static MessageSocket connect_to(const std::filesystem::path& path);
    // Listens on the socket file `path`, which must not exist; the file gets mode 0600. Throws
    // std::system_error.
    static MessageSocket listen_at(const std::filesystem::path& path);

    // The next connection waiting on a listening socket. Throws std::system_error.
    MessageSocket accept() const;

    explicit operator bool() const { return static_cast<bool>(socket_); }
    int fd() const { return socket_.get(); }
    void close() { socket_.reset(); }

    // Sends `text` as one message with `descriptors` attached (they stay open here). False when
    // the peer is gone.
    bool send(std::string_view text, std::initializer_list<int> descriptors = {}) const;

    enum class Received { message, closed, timed_out };
    // Waits for the next message until `deadline` (none: as long as it takes). `closed`: the
    // peer closed its end, or the connection failed or was shut down.
    Received receive(Message& message, std::optional<Clock::time_point> deadline = {}) const;

    // The peer's process, user and group ids (SO_PEERCRED), as they were when it connected.
    // Throws std::system_error.
    ucred peer() const;

    // Makes every receive() on this socket, waiting or to come, return `closed`; sending still
    // works. Never throws.
    void shut_down_reading() const noexcept;

  private:
    Descriptor socket_;
};

}  // namespace leafpress
