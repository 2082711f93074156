/*
 * Carries whole messages, with open descriptors attached, over Unix sockets. One side starts with
 * listen_at() and gets a MessageSocket from accept() for each connection, the other with
 * connect_to(); both then talk through send() and receive(). A new socket is put in a Descriptor
 * at once, so a throw on the way closes it. Setting up reports failure by exceptions, while a lost
 * connection shows in the results of send() and receive(). Waiting calls cut short by a signal are
 * repeated.
 */
#include "message_socket.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace leafpress {
namespace fs = std::filesystem;

namespace {

// The most descriptors one message may carry; more are closed on arrival and left out.
constexpr std::size_t kMaxDescriptors = 4;

[[noreturn]] void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

sockaddr_un address_of(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for a closing zero byte: on Linux sun_path has 108 bytes, so 107 is
    // the longest that passes. The copy below leaves that byte out, as the zeroed struct already
    // has it.
    if (path.native().size() >= sizeof address.sun_path) {
        throw std::system_error(ENAMETOOLONG, std::generic_category(), path.string());
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return address;
}

Descriptor new_socket() {
    Descriptor socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket) {
        throw_errno("cannot create a Unix socket");
    }
    return socket;
}

}  // namespace

// Called without an argument, this closes the descriptor and leaves the object empty, which the
// destructor relies on. An empty object closes nothing.
void Descriptor::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

MessageSocket MessageSocket::connect_to(const fs::path& path) {
    const sockaddr_un address = address_of(path);
    Descriptor socket = new_socket();
    // Only a signal leads to another try. Other errors go out with their errno, by which a caller
    // can tell a missing socket file from one nobody listens on.
    while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
           0) {
        if (errno != EINTR) {
            throw_errno("cannot connect to " + path.string());
        }
    }
    return MessageSocket(std::move(socket));
}

MessageSocket MessageSocket::listen_at(const fs::path& path) {
    const sockaddr_un address = address_of(path);
    Descriptor socket = new_socket();
    // The socket file is made with the umask's permissions; only the owner may connect.
    const mode_t old_mask = ::umask(077);
    const int bound =
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Kept aside before the umask is restored, so the exception tells why bind() failed whatever
    // runs in between.
    const int bind_error = errno;
    ::umask(old_mask);
    if (bound != 0) {
        errno = bind_error;
        throw_errno("cannot listen on " + path.string());
    }
    if (::listen(socket.get(), SOMAXCONN) != 0) {
        throw_errno("cannot listen on " + path.string());
    }
    return MessageSocket(std::move(socket));
}

MessageSocket MessageSocket::accept() const {
    for (;;) {
        // The flag is set by the accept itself; a later fcntl() would leave a gap in which another
        // thread could start a program that inherits the connection.
        const int connection = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            return MessageSocket(Descriptor(connection));
        }
        if (errno != EINTR) {
            throw_errno("cannot accept a connection");
        }
    }
}

bool MessageSocket::send(std::string_view text, std::initializer_list<int> descriptors) const {
    iovec part{const_cast<char*>(text.data()), text.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
    if (descriptors.size() > 0) {
        if (descriptors.size() > kMaxDescriptors) {
            throw std::invalid_argument("too many descriptors for one message");
        }
        const std::size_t bytes = sizeof(int) * descriptors.size();
        header.msg_control = control;
        // CMSG_SPACE counts the padding after the data and CMSG_LEN does not: on 64-bit Linux one
        // descriptor gives 24 and 20. This length must be set before CMSG_FIRSTHDR, which looks at
        // it.
        header.msg_controllen = CMSG_SPACE(bytes);
        cmsghdr* attached = CMSG_FIRSTHDR(&header);
        attached->cmsg_level = SOL_SOCKET;
        attached->cmsg_type = SCM_RIGHTS;
        attached->cmsg_len = CMSG_LEN(bytes);
        std::memcpy(CMSG_DATA(attached), descriptors.begin(), bytes);
    }
    for (;;) {
        // MSG_NOSIGNAL turns a vanished peer into an error, and so into false; without it SIGPIPE
        // could end the process.
        if (::sendmsg(socket_.get(), &header, MSG_NOSIGNAL) >= 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

MessageSocket::Received MessageSocket::receive(Message& message,
                                               std::optional<Clock::time_point> deadline) const {
    // Closes descriptors left from an earlier message, so a reused Message holds nothing old
    // whatever the result.
    message = {};
    for (;;) {
        int wait_ms = -1;
        if (deadline) {
            // Rounded up: 0.4 ms left becomes 1, where rounding down would give 0 and report a
            // time-out too early.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) {
                return Received::timed_out;
            }
            wait_ms = static_cast<int>(left.count());
        }
        pollfd ready{socket_.get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, wait_ms);
        if (polled < 0 && errno != EINTR) {
            return Received::closed;
        }
        if (polled <= 0) {
            continue;
        }

        std::string buffer(kMaxMessage, '\0');
        iovec part{buffer.data(), buffer.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(socket_.get(), &header, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Descriptors came even when the message is cut or empty: take them, so none leaks.
        for (cmsghdr* attached = CMSG_FIRSTHDR(&header); attached != nullptr;
             attached = CMSG_NXTHDR(&header, attached)) {
            if (attached->cmsg_level != SOL_SOCKET || attached->cmsg_type != SCM_RIGHTS) {
                continue;
            }
            // The length includes the header: on 64-bit Linux, 24 bytes less the 16 of CMSG_LEN(0)
            // leave 8, which is two descriptors.
            const std::size_t count = (attached->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(attached) + i * sizeof(int), sizeof fd);
                message.descriptors.emplace_back(fd);
            }
        }
        // A message without any text also reads as 0, so it counts as closed; the reset then
        // closes the descriptors just taken.
        if (got <= 0) {
            message = {};
            return Received::closed;  // an orderly end (0), or a failed connection
        }
        buffer.resize(static_cast<std::size_t>(got));
        message.text = std::move(buffer);
        return Received::message;
    }
}

ucred MessageSocket::peer() const {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket_.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        throw_errno("cannot tell who is connected");
    }
    return credentials;
}

// A receive() waiting in poll() wakes because the socket turns readable, gets 0 from recvmsg() and
// returns closed.
void MessageSocket::shut_down_reading() const noexcept {
    ::shutdown(socket_.get(), SHUT_RD);
}

}  // namespace leafpress
