// The receipts of a window session: each request the window sends is issued with the settings
// as the settings file holds them at that moment, printed when they say so (開立後列印,
// receipt_printer.h), and its outcome is sent as a desktop notification and returned for the
// window's "receipt_outcome" queue. This is where a receipt that was not issued is caught and
// reported, once: the log, the notification and the outcome (the issuer has journalled it).
//
// The file is read again before a receipt whenever its contents changed since the last one, so
// what 賣方設定 saves while the window is open (kestrune-receipt --settings, the menu's action)
// reaches the next receipt; the issuer and its warm office are kept while nothing changed.
//
// Thread rule: one thread at a time (the receipt worker's).
#pragma once

#include <QByteArray>
#include <filesystem>
#include <memory>
#include <optional>

#include "host/desktop/notifier.h"
#include "host/print/receipt_printer.h"
#include "host/receipt/receipt_issuer.h"
#include "host/receipt/receipt_settings.h"
#include "model/channels.h"

namespace kestrune::receipt {

class WindowReceipts {
  public:
    // `notifier` must outlive this object.
    WindowReceipts(std::filesystem::path settings_file, std::filesystem::path resource_folder,
                   Warn warn, ReceiptNotifier& notifier);

    // Issues `request` (ReceiptIssuer::issue), prints it when the settings say so, notifies its
    // outcome and returns it (issued_outcome). A receipt that was not issued, for whatever
    // reason (the request, the settings file, the template, the folder, the office), is warned
    // of as "the receipt was not issued: " + the reason, notified, and returned as
    // not_issued_outcome with its kind; a failed print is journalled and warned of. Never throws.
    channels::ReceiptOutcome issue(const channels::ReceiptRequest& request);

  private:
    ReceiptIssuer& current_issuer();

    std::filesystem::path settings_file_;
    std::filesystem::path resource_folder_;
    Warn warn_;
    ReceiptNotifier& notifier_;
    std::optional<QByteArray> settings_read_;  // the file's bytes the issuer was made from
    std::unique_ptr<ReceiptIssuer> issuer_;
    std::unique_ptr<ReceiptPrinter> printer_;  // made with the issuer, from the same settings
};

}  // namespace kestrune::receipt
