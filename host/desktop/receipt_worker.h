// The receipt worker: a thread of its own that takes receipt requests from the "get_receipt"
// queue, in order, and issues each one.
//
// For every request it sets the "get_receipt" event, issues the receipt, puts what became of it
// on the outcome queue when it has one ("receipt_outcome": issued_outcome, or not_issued_outcome
// with the failure's kind, host/desktop/receipt_outcome.h), and clears the event, also when issuing
// failed (the failure is reported through `warn`, and the issuer has journalled it). The outcome
// is put before the event is cleared, so a window that sees the host idle again finds it there.
// While the event is set the window shows its busy caption and ignores presses.
// The empty message ends the worker after the requests queued before it.
#pragma once

#include <functional>
#include <thread>

#include "host/platform/program_log.h"
#include "host/receipt/issued_receipt.h"
#include "model/channels.h"

namespace kestrune::receipt {

class ReceiptWorker {
  public:
    // Issues one receipt: returns it, or throws why it was not issued (a ReceiptFailure, whose
    // kind the outcome tells).
    using Issue = std::function<IssuedReceipt(const channels::ReceiptRequest&)>;

    // Starts the thread. `requests`, `busy`, `outcomes` (when given), `issue` and `warn` must
    // outlive the worker.
    ReceiptWorker(channels::Queue& requests, channels::Event& busy, Issue issue, Warn warn,
                  channels::Queue* outcomes = nullptr);

    // Waits for the thread, which ends after the empty message.
    // REQUIRES: an empty message has been or will be put on the queue.
    ~ReceiptWorker();
    ReceiptWorker(const ReceiptWorker&) = delete;
    ReceiptWorker& operator=(const ReceiptWorker&) = delete;

    // Waits for the thread to end (see the destructor); later calls return at once.
    void join();

  private:
    void run();
    // Issues `request`; what became of it.
    channels::ReceiptOutcome issue_one(const channels::ReceiptRequest& request);

    channels::Queue& requests_;
    channels::Event& busy_;
    Issue issue_;
    Warn warn_;
    channels::Queue* outcomes_;
    std::thread thread_;
};

}  // namespace kestrune::receipt
