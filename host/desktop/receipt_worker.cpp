#include "host/desktop/receipt_worker.h"

#include <exception>

#include "host/desktop/receipt_outcome.h"

namespace kestrune::receipt {

ReceiptWorker::ReceiptWorker(channels::Queue& requests, channels::Event& busy, Issue issue,
                             Warn warn, channels::Queue* outcomes)
    : requests_(requests),
      busy_(busy),
      issue_(std::move(issue)),
      warn_(std::move(warn)),
      outcomes_(outcomes) {
    thread_ = std::thread([this] { run(); });
}

ReceiptWorker::~ReceiptWorker() {
    join();
}

void ReceiptWorker::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

channels::ReceiptOutcome ReceiptWorker::issue_one(const channels::ReceiptRequest& request) {
    try {
        return issued_outcome(issue_(request));
    } catch (const std::exception& failure) {
        warn_(std::string("the receipt was not issued: ") + failure.what());
        return not_issued_outcome(request, failure_kind_of(failure));
    } catch (...) {
        warn_("the receipt was not issued: an unknown failure");
        return not_issued_outcome(request, FailureKind::other);
    }
}

void ReceiptWorker::run() {
    while (true) {
        const channels::Message message = requests_.get();
        if (!message) {
            return;
        }
        busy_.set();
        channels::ReceiptOutcome outcome = issue_one(*message);
        if (outcomes_ != nullptr) {
            outcomes_->put(std::move(outcome));
        }
        busy_.clear();
    }
}

}  // namespace kestrune::receipt
