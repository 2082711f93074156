/*
 * Keeps to one receipt window per settings file, using a file lock and a Unix socket in the user's
 * runtime folder. claim takes the lock and then listens; a start that finds the lock held sends
 * "raise" over the socket and waits for "raised". The lock alone decides who owns the window,
 * while the socket only carries the request. Requests are answered from the Qt event loop, so the
 * owner must be running it to reply.
 */
#include "host/desktop/one_window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <string>

#include "Snagbook/log.h"

namespace kestrune::receipt {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRaise = "raise\n";
constexpr const char* kRaised = "raised\n";

// "kestrune-receipt-window-" and a digest of the settings file's absolute path.
std::string name_for(const fs::path& settings_file) {
    const QByteArray path = QString::fromStdString(fs::absolute(settings_file).string()).toUtf8();
    // Sixteen hex digits, the first 8 bytes of the hash, give a name of fixed length however long
    // the settings path is, which matters for the limited socket address.
    return "kestrune-receipt-window-" + QCryptographicHash::hash(path, QCryptographicHash::Sha256)
                                            .toHex()
                                            .left(16)
                                            .toStdString();
}

void bring_windows_to_front() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        // Raising alone does not restore a minimized window, so that comes first.
        if (window->isMinimized()) {
            window->showNormal();
        }
        window->raise();
        window->activateWindow();
    }
}

// The address of the socket file `path`; false when the path is too long for one.
bool socket_address(const fs::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The comparison leaves room for the closing null: with the 108 bytes Linux gives sun_path,
    // 107 characters still fit.
    if (text.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Asks the start listening on `socket` to raise its window, waiting at most `wait` for the
// answer; whether it answered "raised".
bool ask_to_raise(const fs::path& socket, std::chrono::milliseconds wait) {
    sockaddr_un address;
    if (!socket_address(socket, address)) {
        return false;
    }
    const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (other < 0) {
        return false;
    }
    std::string answer;
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return instead of a
    // SIGPIPE that would end the program.
    if (::connect(other, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(other, kRaise, std::strlen(kRaise), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(std::strlen(kRaise))) {
        QElapsedTimer waited;
        waited.start();
        pollfd readable{other, POLLIN, 0};
        // A stream may deliver the answer in pieces, such as "rai" and then "sed\n", so reading
        // goes on until the newline, the end of the stream or the end of the wait.
        while (answer.find('\n') == std::string::npos && waited.elapsed() < wait.count() &&
               ::poll(&readable, 1, static_cast<int>(wait.count() - waited.elapsed())) > 0) {
            char buffer[16];
            const ssize_t got = ::read(other, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(other);
    return answer == kRaised;
}

}  // namespace

OneWindow::OneWindow(const fs::path& settings_file, Warn warn) : warn_(std::move(warn)) {
    const fs::path folder =
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
    const std::string name = name_for(settings_file);
    lock_file_ = folder / (name + ".lock");
    socket_ = folder / (name + ".socket");
}

OneWindow::~OneWindow() {
    // The notifier goes before the descriptor it watches is closed. The socket file is removed
    // while the lock is still held, so it cannot be one that a following owner has just created.
    incoming_.reset();
    if (server_ >= 0) {
        ::close(server_);
        ::unlink(socket_.c_str());
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

OneWindow::Claim OneWindow::claim(std::chrono::milliseconds wait) {
    // O_CLOEXEC matters for the lock: flock belongs to the open file, so a program started from
    // here that inherited the descriptor would keep the lock after this one ends.
    lock_ = ::open(lock_file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) {
        warn_("cannot open " + lock_file_.string() + " (" + std::strerror(errno) +
              "); a second start will open a second receipt window");
        // Without a lock file the program still opens its window, but does not listen for other
        // starts.
        return Claim::ours;
    }
    // LOCK_NB makes the attempt return at once; the waiting is done below, by asking the holder.
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        listen();
        return Claim::ours;
    }
    ::close(lock_);
    // Tells the destructor that there is no lock to release.
    lock_ = -1;

    // Another start has it; it may still be starting and not listening yet.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < wait.count()) {
        // Each attempt gets only what is left: with a wait of 2000 ms and 300 ms gone, at most
        // 1700 ms. A refused connection returns early, and the pause below spaces out the retries.
        if (ask_to_raise(socket_, wait - std::chrono::milliseconds(waited.elapsed()))) {
            return Claim::raised_elsewhere;
        }
        QThread::msleep(100);
    }
    return Claim::silent_elsewhere;
}

// Called with the lock held, so the socket file removed here does not belong to another owner. On
// failure the lock is kept and claim still returns ours.
void OneWindow::listen() {
    const auto fail = [this](const char* step) {
        // The message is built before the close below, which could change errno.
        warn_("cannot listen on " + socket_.string() + " (" + step + ": " + std::strerror(errno) +
              "); a second start will wait for this window to close");
        if (server_ >= 0) {
            ::close(server_);
            server_ = -1;
        }
    };
    sockaddr_un address;
    if (!socket_address(socket_, address)) {
        // socket_address does not set errno, and fail prints it.
        errno = ENAMETOOLONG;
        fail("its path");
        return;
    }
    // Whatever socket is there was left by a start that ended without removing it.
    ::unlink(socket_.c_str());
    server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server_ < 0) {
        fail("socket");
        return;
    }
    if (::bind(server_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fail("bind");
        return;
    }
    // Nobody can connect before listen, so the file's mode is already restricted when the first
    // asker gets in.
    if (::chmod(socket_.c_str(), 0600) != 0 || ::listen(server_, 8) != 0) {
        fail("listen");
        ::unlink(socket_.c_str());
        return;
    }
    incoming_ = std::make_unique<QSocketNotifier>(server_, QSocketNotifier::Read);
    connect(incoming_.get(), &QSocketNotifier::activated, this, &OneWindow::answer_next);
}

void OneWindow::answer_next() {
    int asking;
    // One activation may stand for several waiting askers, so all are accepted; the non-blocking
    // server socket ends the loop when none is left.
    while ((asking = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        // One line from each asker, read as it arrives; then the answer, and the socket closed.
        auto* reader = new QSocketNotifier(asking, QSocketNotifier::Read, this);
        // Shared with the handler, which runs again for each piece that arrives and has to keep
        // what came before.
        auto line = std::make_shared<std::string>();
        connect(reader, &QSocketNotifier::activated, this, [reader, asking, line] {
            char buffer[16];
            const ssize_t got = ::read(asking, buffer, sizeof buffer);
            if (got > 0) {
                line->append(buffer, static_cast<std::size_t>(got));
                // After "rai" it waits for more; 16 bytes without a newline are enough to give up,
                // and the comparison below then fails.
                if (line->find('\n') == std::string::npos && line->size() < sizeof buffer) {
                    return;
                }
            } else if (got < 0 && errno == EAGAIN) {
                return;
            }
            // An asker that closed early or sent something else gets no answer, only a closed
            // socket.
            if (*line == kRaise) {
                bring_windows_to_front();
                snagbook::log(snagbook::Level::info,
                              "kestrune-receipt: a second start asked for the receipt window; it "
                              "was brought to the front");
                ::send(asking, kRaised, std::strlen(kRaised), MSG_NOSIGNAL);
            }
            // Disabled before the close so that it does not watch a descriptor number that may be
            // reused, and deleted later because its own signal is still being delivered.
            reader->setEnabled(false);
            reader->deleteLater();
            ::close(asking);
        });
    }
}

}  // namespace kestrune::receipt
