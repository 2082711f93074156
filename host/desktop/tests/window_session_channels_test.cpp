// run_window_session with a stand-in for the window module, so the host's side of the channel
// contract is checked request by request: what was queued before the window's empty message is
// issued, nothing after it, a window that fails still lets the worker end, and the window is told
// what became of each request.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/desktop/receipt_outcome.h"
#include "host/desktop/window_session.h"
#include "host/receipt/failure.h"
#include "host/receipt/tests/sample_request.h"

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
            return issued_outcome(IssuedReceipt{});
        };
    }
};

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
    run_window_session(stand_in_window, issued.issue(std::chrono::milliseconds(100)));
    EXPECT_TRUE(busy_seen_by_window);
    EXPECT_EQ(issued.buyers, (std::vector<std::string>{"甲", "乙"}));
}

TEST(WindowSessionChannels, AWindowThatFailsStillLetsTheWorkerFinishAndEnd) {
    window_behaviour = [](QueueMap& queues, EventMap&) {
        channels::channel(queues, "get_receipt").put(request_for("甲"));
        throw std::runtime_error("the window could not be built");
    };
    Issued issued;
    EXPECT_THROW(run_window_session(stand_in_window, issued.issue(std::chrono::milliseconds(0))),
                 std::runtime_error);
    EXPECT_EQ(issued.buyers, (std::vector<std::string>{"甲"}));
}

// Each finished request puts its outcome on "receipt_outcome", issued or not; the reason is the
// notification's text, not the journal's.
TEST(WindowSessionChannels, TellsTheWindowWhatBecameOfEachRequest) {
    std::vector<channels::ReceiptOutcome> outcomes;
    window_behaviour = [&](QueueMap& queues, EventMap& events) {
        channels::Queue& requests = channels::channel(queues, "get_receipt");
        channels::Queue& told = channels::channel(queues, "receipt_outcome");
        requests.put(request_for("王大明"));
        requests.put(request_for("壞"));
        for (int i = 0; i < 2000 && outcomes.size() < 2; ++i) {
            if (std::optional<channels::Message> message = told.try_get()) {
                ASSERT_TRUE(message->has_value());
                outcomes.push_back(**message);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        close_sequence(queues, events);
    };
    const ReceiptWorker::Issue issue = [](const ReceiptRequest& request) {
        if (request.get<std::string>("買受人") == "壞") {
            return not_issued_outcome(request, FailureKind::template_missing);
        }
        return issued_outcome({"id-1", "/收據/20261217-003-王大明.docx",
                               "/收據/20261217-003-王大明.pdf", "20261217-003", "王大明",
                               mpz_class(12010)});
    };
    run_window_session(stand_in_window, issue);

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].get<std::string>("結果"), channels::kOutcomeIssued);
    EXPECT_EQ(outcomes[0].get<std::string>("收據號碼"), "20261217-003");
    EXPECT_EQ(outcomes[0].get<std::string>("買受人"), "王大明");
    EXPECT_EQ(outcomes[0].get<channels::WholeNumber>("總額").decimal, "12010");
    EXPECT_EQ(outcomes[0].get<std::string>("PDF"), "/收據/20261217-003-王大明.pdf");
    EXPECT_EQ(outcomes[0].get<std::string>("原因"), "");

    EXPECT_EQ(outcomes[1].get<std::string>("結果"), channels::kOutcomeNotIssued);
    EXPECT_EQ(outcomes[1].get<std::string>("收據號碼"), "");
    EXPECT_EQ(outcomes[1].get<std::string>("買受人"), "壞");
    EXPECT_EQ(outcomes[1].get<channels::WholeNumber>("總額").decimal, "2730");  // the sample's
    EXPECT_EQ(outcomes[1].get<std::string>("PDF"), "");
    EXPECT_EQ(outcomes[1].get<std::string>("原因"), failure_text(FailureKind::template_missing));
}

// A request that cannot be read at all still gets its outcome: no buyer, no total.
TEST(WindowSessionChannels, AnUnreadableRequestIsToldAsNotIssued) {
    std::optional<channels::Message> outcome;
    window_behaviour = [&](QueueMap& queues, EventMap& events) {
        ReceiptRequest broken;
        broken.set("買受人", true);
        channels::channel(queues, "get_receipt").put(broken);
        for (int i = 0; i < 2000 && !outcome; ++i) {
            outcome = channels::channel(queues, "receipt_outcome").try_get();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        close_sequence(queues, events);
    };
    run_window_session(stand_in_window, [](const ReceiptRequest& request) {
        return not_issued_outcome(request, FailureKind::request);
    });
    ASSERT_TRUE(outcome && outcome->has_value());
    const channels::ReceiptOutcome& told = **outcome;
    EXPECT_EQ(told.get<std::string>("結果"), channels::kOutcomeNotIssued);
    EXPECT_EQ(told.get<std::string>("買受人"), "");
    EXPECT_EQ(told.get<channels::WholeNumber>("總額").decimal, "0");
    EXPECT_EQ(told.get<std::string>("原因"), failure_text(FailureKind::request));
}

}  // namespace
}  // namespace kestrune::receipt
