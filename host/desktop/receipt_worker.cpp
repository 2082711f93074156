/*
 * Issues receipts one at a time on a single thread, so two never overlap, and stops at the first
 * empty message; a join with no such message queued or still to come waits forever.
 */
#include "host/desktop/receipt_worker.h"

namespace kestrune::receipt {

ReceiptWorker::ReceiptWorker(channels::Queue& requests, channels::Event& busy, Issue issue,
                             channels::Queue* outcomes)
    : requests_(requests), busy_(busy), issue_(std::move(issue)), outcomes_(outcomes) {
    // Started in the body, once the members that run() reads are initialised.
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

void ReceiptWorker::run() {
    while (true) {
        const channels::Message message = requests_.get();
        if (!message) {
            return;
        }
        busy_.set();
        channels::ReceiptOutcome outcome = issue_(*message);
        if (outcomes_ != nullptr) {
            outcomes_->put(std::move(outcome));
        }
        busy_.clear();
    }
}

}  // namespace kestrune::receipt
