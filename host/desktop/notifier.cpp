/*
 * Tells the desktop of each receipt's outcome through blocking D-Bus calls, and opens the PDF when
 * the user picks the action. issued files the PDF's path under the id the service returned; the
 * two slots look that id up or drop it when signals arrive. The sending thread and the GUI thread
 * both use this map, so mutex_ guards it.
 */
#include "host/desktop/notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QUrl>

#include "host/receipt/failure.h"

namespace kestrune::receipt {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAppName = "免用統一發票收據軟體";
constexpr const char* kIcon = "kestrune-receipt";  // the menu entry's icon (install/)
constexpr const char* kOpenAction = "open";
// A notification service that does not answer within this time is taken as absent; the
// receipt worker waits no longer.
constexpr int kCallTimeoutMs = 3000;
constexpr unsigned char kNormal = 1;
constexpr unsigned char kCritical = 2;

QString buyer_line(const std::string& buyer) {
    return buyer.empty() ? QString("買受人（未填）") : "買受人 " + QString::fromStdString(buyer);
}

// "20250104-003" of "20250104-003-王小明.pdf".
QString running_number(const std::filesystem::path& pdf) {
    const QString stem = QString::fromStdString(pdf.stem().string());
    // Only the first two dash-separated fields are kept, so dashes in the buyer's name do not
    // matter.
    return stem.section('-', 0, 1);
}

QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    // A timeout or a missing service comes back as an error message, which callers tell apart by
    // the reply's type.
    return QDBusConnection::sessionBus().call(message, QDBus::Block, kCallTimeoutMs);
}

}  // namespace

ReceiptNotifier::ReceiptNotifier(Warn warn, OpenFile open_file)
    : warn_(std::move(warn)), open_file_(std::move(open_file)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The service's signals can also concern other programs' notifications, which is why the
        // slots go by the ids stored in pdf_of_.
        bus.connect(kService, kPath, kInterface, "ActionInvoked", this,
                    SLOT(action_invoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, "NotificationClosed", this,
                    SLOT(notification_closed(uint, uint)));
    }
}

void ReceiptNotifier::open_with_desktop(const std::filesystem::path& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

bool ReceiptNotifier::service_reads_markup() {
    if (!reads_markup_) {
        const QDBusMessage reply = call("GetCapabilities");
        // A failed call counts as no markup, and that answer is kept too until notify resets it.
        reads_markup_ = reply.type() == QDBusMessage::ReplyMessage &&
                        !reply.arguments().isEmpty() &&
                        reply.arguments().front().toStringList().contains("body-markup");
    }
    return *reads_markup_;
}

std::optional<uint> ReceiptNotifier::notify(const QString& summary, const QStringList& body_lines,
                                            const QStringList& actions, unsigned char urgency) {
    QString problem;
    if (!QDBusConnection::sessionBus().isConnected()) {
        problem = "no session bus";
    } else {
        QStringList lines = body_lines;
        // Escaping has to follow the service: without markup support, "A&B" would appear as
        // "A&amp;B".
        if (service_reads_markup()) {
            for (QString& line : lines) {
                line = line.toHtmlEscaped();
            }
        }
        QVariantMap hints;
        // The notification protocol wants the urgency as a single byte; a plain int would travel
        // as another D-Bus type.
        hints["urgency"] = QVariant::fromValue(static_cast<uchar>(urgency));
        hints["desktop-entry"] = QString(kIcon);
        // The unsigned 0 asks for a new notification instead of replacing one, and -1 leaves the
        // display time to the service.
        const QDBusMessage reply = call("Notify", {QString(kAppName), 0u, QString(kIcon), summary,
                                                   lines.join('\n'), actions, hints, -1});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            return reply.arguments().front().toUInt();
        }
        problem = reply.errorMessage();
        reads_markup_.reset();  // a service started later is asked afresh
    }
    // exchange returns the previous value, so only the first failure finds false and warns.
    if (!warned_.exchange(true)) {
        warn_("no desktop notification (" + problem.toStdString() +
              "); receipts are recorded in the journal as always");
    }
    return std::nullopt;
}

void ReceiptNotifier::issued(const IssuedReceipt& receipt, const std::string& buyer) {
    const std::optional<uint> id =
        notify("已開立收據", {"收據號碼 " + running_number(receipt.pdf), buyer_line(buyer)},
               {kOpenAction, "開啟"}, kNormal);
    if (id) {
        // Locked only after the blocking calls have returned, so the GUI thread's slots do not
        // wait on a slow service.
        const std::lock_guard lock(mutex_);
        pdf_of_[*id] = receipt.pdf;
    }
}

void ReceiptNotifier::failed(const std::string& buyer, FailureKind kind) {
    // No action is offered, so the returned id need not be stored.
    notify("收據未開立", {buyer_line(buyer), QString::fromStdString(failure_text(kind))}, {},
           kCritical);
}

void ReceiptNotifier::action_invoked(uint id, const QString& action) {
    std::optional<std::filesystem::path> pdf;
    {
        const std::lock_guard lock(mutex_);
        const auto found = pdf_of_.find(id);
        if (found != pdf_of_.end() && action == kOpenAction) {
            // The path is copied out so that open_file_ runs without the lock. The entry stays, so
            // the action works again until the notification is closed.
            pdf = found->second;
        }
    }
    if (pdf) {
        open_file_(*pdf);
    }
}

void ReceiptNotifier::notification_closed(uint id, uint) {
    const std::lock_guard lock(mutex_);
    // Keeps the map from growing over a session; erasing an id that was not stored does nothing.
    pdf_of_.erase(id);
}

}  // namespace kestrune::receipt
