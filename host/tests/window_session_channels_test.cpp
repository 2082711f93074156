// run_window_session with a stand-in for the window module, so the host's side of the channel
// contract is checked request by request: what was queued before the window's empty message is
// issued, nothing after it, and a window that fails still lets the worker end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/tests/sample_request.h"
#include "host/window_session.h"

namespace kestrune::receipt {
namespace {

using channels::EventMap;
using channels::QueueMap;
using channels::ReceiptRequest;

// What the stand-in window does when called; set by each test.
std::function<void(QueueMap&, EventMap&)> window_behaviour;

void stand_in_window(QueueMap* queues, EventMap* events) {
    window_behaviour(*queues, *events);
}

ReceiptRequest request_for(const std::string& buyer) {
    ReceiptRequest request = testing::sample_request();
    request.set("買受人", buyer);
    return request;
}

void close_sequence(QueueMap& queues, EventMap& events) {
    channels::channel(queues, "end").put(std::nullopt);
    channels::channel(events, "end").set();
    channels::channel(queues, "get_receipt").put(std::nullopt);
}

struct Issued {
    std::mutex mutex;
    std::vector<std::string> buyers;
    ReceiptWorker::Issue issue(std::chrono::milliseconds each) {
        return [this, each](const ReceiptRequest& request) {
            std::this_thread::sleep_for(each);
            const std::lock_guard lock(mutex);
            buyers.push_back(request.get<std::string>("買受人"));
        };
    }
};

const Warn kQuiet = [](const std::string&) {};

TEST(WindowSessionChannels, IssuesEverythingQueuedBeforeTheWindowsEmptyMessage) {
    bool busy_seen_by_window = false;
    window_behaviour = [&](QueueMap& queues, EventMap& events) {
        channels::Queue& requests = channels::channel(queues, "get_receipt");
        requests.put(request_for("甲"));
        requests.put(request_for("乙"));
        // The worker takes the first request at once and sets the event while it works.
        for (int i = 0; i < 200 && !busy_seen_by_window; ++i) {
            busy_seen_by_window = channels::channel(events, "get_receipt").is_set();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        close_sequence(queues, events);   // the window closes while receipts are still pending
        requests.put(request_for("丙"));  // after the empty message: never issued
    };
    Issued issued;
    run_window_session(stand_in_window, issued.issue(std::chrono::milliseconds(100)), kQuiet);
    EXPECT_TRUE(busy_seen_by_window);
    EXPECT_EQ(issued.buyers, (std::vector<std::string>{"甲", "乙"}));
}

TEST(WindowSessionChannels, AWindowThatFailsStillLetsTheWorkerFinishAndEnd) {
    window_behaviour = [](QueueMap& queues, EventMap&) {
        channels::channel(queues, "get_receipt").put(request_for("甲"));
        throw std::runtime_error("the window could not be built");
    };
    Issued issued;
    EXPECT_THROW(
        run_window_session(stand_in_window, issued.issue(std::chrono::milliseconds(0)), kQuiet),
        std::runtime_error);
    EXPECT_EQ(issued.buyers, (std::vector<std::string>{"甲"}));
}

}  // namespace
}  // namespace kestrune::receipt
