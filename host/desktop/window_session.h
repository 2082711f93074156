// One run of the receipt window with its receipt worker: the body of `kestrune-receipt` without
// arguments.
#pragma once

#include "host/desktop/receipt_worker.h"
#include "model/gui_entry.h"

namespace kestrune::receipt {

// Creates the channels "get_receipt" and "end" (queue and event each) and the queue
// "receipt_outcome", starts the receipt worker on its own thread with `issue` (normally
// WindowReceipts::issue) and the outcome queue, so the window is told what became of each
// request, and calls `gui` with the two maps on the calling thread. When `gui` returns, the
// worker finishes the request in hand and those queued before the window's empty message, and
// then this function returns. When `gui` throws, an empty message is put on "get_receipt" so the
// worker still ends after what was queued, and the failure is passed on.
// REQUIRES: called on the thread that is to own the window (the main thread).
void run_window_session(channels::GuiEntry gui, ReceiptWorker::Issue issue);

}  // namespace kestrune::receipt
