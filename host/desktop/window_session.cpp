/*
 * Wires a window function and a background worker together through named queues and events that
 * live on this function's stack. The worker is declared after the maps, so it is destroyed before
 * the channels it refers to.
 */
#include "host/desktop/window_session.h"

#include <memory>

namespace kestrune::receipt {

void run_window_session(channels::GuiEntry gui, ReceiptWorker::Issue issue) {
    channels::QueueMap queues{{"get_receipt", std::make_shared<channels::Queue>()},
                              {"end", std::make_shared<channels::Queue>()},
                              {"receipt_outcome", std::make_shared<channels::Queue>()}};
    channels::EventMap events{{"get_receipt", std::make_shared<channels::Event>()},
                              {"end", std::make_shared<channels::Event>()}};
    channels::Queue& requests = channels::channel(queues, "get_receipt");
    ReceiptWorker worker(requests, channels::channel(events, "get_receipt"), std::move(issue),
                         &channels::channel(queues, "receipt_outcome"));
    try {
        gui(&queues, &events);
    } catch (...) {
        // Without this message the join could wait forever, since the failed window may not have
        // sent its own.
        requests.put(std::nullopt);
        worker.join();
        throw;
    }
    worker.join();
}

}  // namespace kestrune::receipt
