// The receipt worker: a thread of its own that takes receipt requests from the "get_receipt"
// queue, in order, and has each one issued.
//
// For every request it sets the "get_receipt" event, hands the request to `issue`, puts what
// became of it on the outcome queue when it has one ("receipt_outcome"), and clears the event.
// The outcome is put before the event is cleared, so a window that sees the host idle again finds
// it there. While the event is set the window shows its busy caption and ignores presses.
// The empty message ends the worker after the requests queued before it.
//
// The worker knows nothing of failures: `issue` turns a receipt that was not issued into its
// outcome (WindowReceipts::issue catches, reports and tells it).
#pragma once

#include <functional>
#include <thread>

#include "model/channels.h"

namespace kestrune::receipt {

class ReceiptWorker {
  public:
    // Issues one receipt and returns what became of it (host/receipt_outcome.h), issued or not.
    // REQUIRES: never throws; a receipt that could not be issued is an outcome, not an exception.
    using Issue = std::function<channels::ReceiptOutcome(const channels::ReceiptRequest&)>;

    // Starts the thread. `requests`, `busy`, `outcomes` (when given) and `issue` must outlive the
    // worker.
    ReceiptWorker(channels::Queue& requests, channels::Event& busy, Issue issue,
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

    channels::Queue& requests_;
    channels::Event& busy_;
    Issue issue_;
    channels::Queue* outcomes_;
    std::thread thread_;
};

}  // namespace kestrune::receipt
