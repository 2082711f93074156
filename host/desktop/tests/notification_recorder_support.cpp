/*
 * Runs the recorder program as a child process and reaches it two ways: what it received is read
 * back from a file in a scratch folder, and a click is requested by a D-Bus call. Start and stop
 * both poll the bus for the service name, so a recorder started after another does not find the
 * name still held.
 */
#include "host/desktop/tests/notification_recorder_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <stdexcept>

namespace kestrune::receipt::testing {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";

bool service_registered() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus != nullptr && bus->isServiceRegistered(kService).value();
}

// Polls every 20 ms, at most 500 times (about 10 s), then asks once more, so a condition met
// during the last sleep still counts. The sleep runs no event loop.
template <class Condition>
bool wait_for(Condition done) {
    for (int waited = 0; waited < 10'000 && !done(); waited += 20) {
        QThread::msleep(20);
    }
    return done();
}

}  // namespace

NotificationRecorder::NotificationRecorder(bool markup)
    : folder_("notification-recorder"), record_(folder_ / "received.jsonl") {
    QStringList arguments = {QString::fromStdString(record_.string())};
    if (!markup) {
        arguments << "--no-markup";
    }
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QString(KESTRUNE_BIN_DIR) + "/notification-recorder", arguments);
    if (!process_.waitForStarted() || !wait_for(service_registered)) {
        throw std::runtime_error("the notification recorder did not come up on the session bus");
    }
}

NotificationRecorder::~NotificationRecorder() {
    process_.kill();
    process_.waitForFinished();
    // The bus frees the name when it notices the closed connection, which may be after the process
    // has ended.
    wait_for([] { return !service_registered(); });
}

std::vector<QJsonObject> NotificationRecorder::received() const {
    std::vector<QJsonObject> lines;
    QFile file(QString::fromStdString(record_.string()));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Each record ends with a newline, so two records split into three pieces, the last
            // one empty.
            if (!line.isEmpty()) {
                lines.push_back(QJsonDocument::fromJson(line).object());
            }
        }
    }
    return lines;
}

void NotificationRecorder::invoke(uint id, const QString& key) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, "/recorder", "org.kestrune.test.NotificationRecorder", "Invoke");
    call << id << key;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw std::runtime_error("the recorder did not take Invoke: " +
                                 reply.errorMessage().toStdString());
    }
}

}  // namespace kestrune::receipt::testing
