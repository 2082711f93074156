#include "host/desktop/one_window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <cerrno>
#include <cstring>

#include "Snagbook/log.h"

namespace kestrune::receipt {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRaise = "raise\n";
constexpr const char* kRaised = "raised\n";

// "kestrune-receipt-window-" and a digest of the settings file's absolute path.
std::string name_for(const fs::path& settings_file) {
    const QByteArray path = QString::fromStdString(fs::absolute(settings_file).string()).toUtf8();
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
        if (window->isMinimized()) {
            window->showNormal();
        }
        window->raise();
        window->activateWindow();
    }
}

}  // namespace

OneWindow::OneWindow(const fs::path& settings_file, Warn warn) : warn_(std::move(warn)) {
    const fs::path folder =
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
    const std::string name = name_for(settings_file);
    lock_file_ = folder / (name + ".lock");
    socket_ = QString::fromStdString((folder / (name + ".socket")).string());
    connect(&server_, &QLocalServer::newConnection, this, &OneWindow::answer_next);
}

OneWindow::~OneWindow() {
    server_.close();
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

OneWindow::Claim OneWindow::claim(std::chrono::milliseconds wait) {
    lock_ = ::open(lock_file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) {
        warn_("cannot open " + lock_file_.string() + " (" + std::strerror(errno) +
              "); a second start will open a second receipt window");
        return Claim::ours;
    }
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        // Whatever socket is there was left by a start that ended without removing it.
        QLocalServer::removeServer(socket_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(socket_)) {
            warn_("cannot listen on " + socket_.toStdString() + " (" +
                  server_.errorString().toStdString() +
                  "); a second start will wait for this window to close");
        }
        return Claim::ours;
    }
    ::close(lock_);
    lock_ = -1;

    // Another start has it; it may still be starting and not listening yet.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < wait.count()) {
        QLocalSocket other;
        other.connectToServer(socket_);
        if (other.waitForConnected(500)) {
            other.write(kRaise);
            other.waitForBytesWritten(500);
            while (waited.elapsed() < wait.count() && !other.canReadLine() &&
                   other.state() == QLocalSocket::ConnectedState) {
                other.waitForReadyRead(200);
            }
            if (other.canReadLine() && other.readLine() == kRaised) {
                return Claim::raised_elsewhere;
            }
        }
        QThread::msleep(100);
    }
    return Claim::silent_elsewhere;
}

void OneWindow::answer_next() {
    while (QLocalSocket* asking = server_.nextPendingConnection()) {
        connect(asking, &QLocalSocket::disconnected, asking, &QObject::deleteLater);
        connect(asking, &QLocalSocket::readyRead, asking, [asking] {
            if (!asking->canReadLine()) {
                return;
            }
            if (asking->readLine() == kRaise) {
                bring_windows_to_front();
                snagbook::log(snagbook::Level::info,
                              "kestrune-receipt: a second start asked for the receipt window; it "
                              "was brought to the front");
                asking->write(kRaised);
                asking->flush();
            }
            asking->disconnectFromServer();
        });
    }
}

}  // namespace kestrune::receipt
