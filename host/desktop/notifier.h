// Desktop notifications of what became of each receipt of a window session, through the
// freedesktop Notifications service (org.freedesktop.Notifications on the session bus, QtDBus):
//
//   issued   summary "已開立收據", body "收據號碼 20250104-003" and "買受人 王小明" on two lines,
//            and the action 開啟 (key "open"), which opens the receipt's PDF
//   failed   summary "收據未開立", body "買受人 王小明" and the reason in plain Traditional
//            Chinese (failure_text; the journal keeps the technical text)
//
// The running number is the receipt's file name without the buyer: its date and its number on
// that date (host/receipt/receipt_files.h). The buyer's name is escaped when the service reads
// markup in bodies. Only the service's own ActionInvoked signals for notifications sent here are
// acted on.
//
// Without a session bus or a notification service nothing fails: the first notification that
// cannot be sent is reported through `warn`, the later ones quietly (every receipt is still in
// the journal, and failures in the log).
//
// Thread rule: construct and destroy on the GUI thread, whose event loop delivers the action;
// issued and failed may be called from any one thread at a time (the receipt worker's).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/platform/program_log.h"
#include "host/receipt/failure.h"
#include "host/receipt/issued_receipt.h"

namespace kestrune::receipt {

class ReceiptNotifier : public QObject {
    Q_OBJECT
  public:
    using OpenFile = std::function<void(const std::filesystem::path&)>;

    // `open_file` opens a PDF for the action 開啟 (by default in the desktop's PDF viewer).
    explicit ReceiptNotifier(Warn warn, OpenFile open_file = open_with_desktop);

    // One notification for a receipt issued to `buyer` (the request's "買受人").
    void issued(const IssuedReceipt& receipt, const std::string& buyer);
    // One notification for a receipt to `buyer` that failed with a fault of `kind`.
    void failed(const std::string& buyer, FailureKind kind);

    // Opens `file` with the desktop's application for it (QDesktopServices).
    static void open_with_desktop(const std::filesystem::path& file);

  private slots:
    void action_invoked(uint id, const QString& action);
    void notification_closed(uint id, uint reason);

  private:
    // Sends one notification; its id, or nullopt when it could not be sent.
    std::optional<uint> notify(const QString& summary, const QStringList& body_lines,
                               const QStringList& actions, unsigned char urgency);
    bool service_reads_markup();

    Warn warn_;
    OpenFile open_file_;
    std::atomic<bool> warned_{false};
    std::optional<bool> reads_markup_;  // asked once, from the notifying thread
    std::mutex mutex_;
    std::map<uint, std::filesystem::path> pdf_of_;  // notifications with the action 開啟
};

}  // namespace kestrune::receipt
