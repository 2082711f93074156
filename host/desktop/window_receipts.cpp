#include "host/desktop/window_receipts.h"

#include <QFile>
#include <exception>

namespace kestrune::receipt {

namespace {

// The settings file's bytes; empty when it is missing or unreadable (the defaults then).
QByteArray settings_bytes(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

std::string buyer_of(const channels::ReceiptRequest& request) {
    try {
        return request.get<std::string>("買受人");
    } catch (const std::exception&) {
        return "";  // a malformed request: its failure says so
    }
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
    if (!issuer_ || now != settings_read_) {
        issuer_.reset();  // ends the earlier issuer's office before a new one may start
        issuer_ = std::make_unique<ReceiptIssuer>(
            load_settings(settings_file_, resource_folder_, warn_), warn_);
        printer_ = std::make_unique<ReceiptPrinter>(issuer_->settings().print, warn_);
        settings_read_ = std::move(now);
    }
    return *issuer_;
}

IssuedReceipt WindowReceipts::issue(const channels::ReceiptRequest& request) {
    const std::string buyer = buyer_of(request);
    IssuedReceipt issued;
    try {
        issued = current_issuer().issue(request);
        printer_->after_issue(issued);
    } catch (const ReceiptFailure& failure) {
        notifier_.failed(buyer, failure.kind());
        throw;
    } catch (const std::exception& failure) {
        notifier_.failed(buyer, failure_kind_of(failure));
        throw;
    }
    notifier_.issued(issued, buyer);
    return issued;
}

}  // namespace kestrune::receipt
