/*
 * Issues queued receipts one after another on its own thread, with busy_ set while each is
 * handled. An empty message ends the loop, so one must be queued before join() or the destructor
 * can return.
 */
#include "host/receipt_worker.h"

#include <exception>

namespace kestrune::receipt {

ReceiptWorker::ReceiptWorker(channels::Queue& requests, channels::Event& busy, Issue issue,
                             Warn warn)
    : requests_(requests), busy_(busy), issue_(std::move(issue)), warn_(std::move(warn)) {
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
        // Nothing may escape: an exception leaving the thread's function would end the program.
        try {
            issue_(*message);
        } catch (const std::exception& failure) {
            warn_(std::string("the receipt was not issued: ") + failure.what());
        } catch (...) {
            warn_("the receipt was not issued: an unknown failure");
        }
        busy_.clear();
    }
}

}  // namespace kestrune::receipt
