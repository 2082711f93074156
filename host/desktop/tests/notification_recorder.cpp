// notification-recorder: a small freedesktop notification service for tests. It takes the name
// org.freedesktop.Notifications on the session bus and appends every Notify call it receives to
// a file, one JSON object per line:
//
//   {"id":1,"app_name":"...","app_icon":"...","summary":"...","body":"...","actions":["open","開啟"],
//    "urgency":1,"desktop-entry":"kestrune-receipt"}
//
// A test makes it send ActionInvoked(id, key), as a user clicking an action would, by calling
// Invoke(id, key) on /recorder, interface org.kestrune.test.NotificationRecorder.
//
//   notification-recorder RECORD_FILE [--no-markup]
//
// --no-markup leaves "body-markup" out of its capabilities. It runs until it is killed; exits 1
// when the name is taken or the file cannot be opened.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <cstdio>

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    Notifications(QFile& record, bool markup) : record_(record), markup_(markup) {}

  public slots:
    QStringList GetCapabilities() {
        QStringList capabilities = {"actions", "body"};
        if (markup_) {
            capabilities << "body-markup";
        }
        return capabilities;
    }
    QString GetServerInformation(QString& vendor, QString& version, QString& spec_version) {
        vendor = "kestrune tests";
        version = "1";
        spec_version = "1.2";
        return "notification-recorder";
    }
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout) {
        const uint id = replaces_id != 0 ? replaces_id : ++last_id_;
        QJsonObject line{{"id", static_cast<qint64>(id)},
                         {"app_name", app_name},
                         {"app_icon", app_icon},
                         {"summary", summary},
                         {"body", body},
                         {"actions", QJsonArray::fromStringList(actions)},
                         {"expire_timeout", expire_timeout}};
        if (hints.contains("urgency")) {
            line["urgency"] = hints["urgency"].toInt();
        }
        if (hints.contains("desktop-entry")) {
            line["desktop-entry"] = hints["desktop-entry"].toString();
        }
        record_.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
        record_.flush();
        return id;
    }
    void CloseNotification(uint id) {
        QDBusMessage closed = QDBusMessage::createSignal(kPath, kInterface, "NotificationClosed");
        closed << id << 3u;
        QDBusConnection::sessionBus().send(closed);
    }

  private:
    QFile& record_;
    bool markup_;
    uint last_id_ = 0;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrune.test.NotificationRecorder")
  public slots:
    void Invoke(uint id, const QString& key) {
        QDBusMessage invoked = QDBusMessage::createSignal(kPath, kInterface, "ActionInvoked");
        invoked << id << key;
        QDBusConnection::sessionBus().send(invoked);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: notification-recorder RECORD_FILE [--no-markup]\n");
        return 2;
    }
    QFile record(arguments[1]);
    if (!record.open(QIODevice::Append | QIODevice::WriteOnly)) {
        std::fprintf(stderr, "notification-recorder: cannot open %s\n", argv[1]);
        return 1;
    }
    Notifications notifications(record, !arguments.contains("--no-markup"));
    Control control;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(kPath, &notifications, QDBusConnection::ExportAllSlots) ||
        !bus.registerObject("/recorder", &control, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(kService)) {
        std::fprintf(stderr, "notification-recorder: cannot take %s: %s\n", kService,
                     bus.lastError().message().toLocal8Bit().constData());
        return 1;
    }
    return application.exec();
}

#include "notification_recorder.moc"
