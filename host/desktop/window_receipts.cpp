/*
 * Turns each request into an outcome, rebuilding the issuer and printer only when the settings
 * file's bytes differ from those last used. Issuing and printing run under one catch, and whether
 * a receipt was obtained then decides which notification and outcome follow. The cached objects
 * are unlocked, so calls must not overlap.
 */
#include "host/desktop/window_receipts.h"

#include <QFile>
#include <exception>
#include <string>

#include "host/desktop/receipt_outcome.h"

namespace kestrune::receipt {

namespace {

// The settings file's bytes; empty when it is missing or unreadable (the defaults then).
QByteArray settings_bytes(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

}  // namespace

WindowReceipts::WindowReceipts(std::filesystem::path settings_file,
                               std::filesystem::path resource_folder, Warn warn,
                               ReceiptNotifier& notifier)
    : settings_file_(std::move(settings_file)),
      resource_folder_(std::move(resource_folder)),
      warn_(std::move(warn)),
      notifier_(notifier) {}

ReceiptIssuer& WindowReceipts::current_issuer() {
    QByteArray now = settings_bytes(settings_file_);
    // Contents are compared, not timestamps, so saving identical settings keeps the issuer. A
    // missing file and an empty one both read as no bytes and count as equal.
    if (!issuer_ || now != settings_read_) {
        issuer_.reset();  // ends the earlier issuer's office before a new one may start
        issuer_ = std::make_unique<ReceiptIssuer>(
            load_settings(settings_file_, resource_folder_, warn_), warn_, settings_file_);
        printer_ = std::make_unique<ReceiptPrinter>(issuer_->settings().print, warn_);
        // Recorded last, from bytes read before load_settings: a save in between differs at the
        // next request and causes another rebuild. If loading throws, issuer_ is still null, so
        // the next request retries.
        settings_read_ = std::move(now);
    }
    return *issuer_;
}

channels::ReceiptOutcome WindowReceipts::issue(const channels::ReceiptRequest& request) {
    std::optional<IssuedReceipt> issued;
    FailureKind kind = FailureKind::other;
    std::string reason = "an unknown failure";
    try {
        issued = current_issuer().issue(request);
        // issued is already set here, so an exception from printing still ends in the issued
        // outcome.
        printer_->after_issue(*issued);
    } catch (const std::exception& failure) {
        kind = failure_kind_of(failure);
        reason = failure.what();
    } catch (...) {
        // kind and reason as set above
    }
    if (issued) {
        notifier_.issued(*issued, issued->buyer);
        return issued_outcome(*issued);
    }
    warn_("the receipt was not issued: " + reason);
    channels::ReceiptOutcome outcome = not_issued_outcome(request, kind);
    notifier_.failed(outcome.get<std::string>("買受人"), kind);
    return outcome;
}

}  // namespace kestrune::receipt
