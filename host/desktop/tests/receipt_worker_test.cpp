#include "host/desktop/receipt_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/desktop/receipt_outcome.h"
#include "host/receipt/tests/sample_request.h"

namespace kestrune::receipt {
namespace {

using channels::ReceiptRequest;

ReceiptRequest request_for(const std::string& buyer) {
    ReceiptRequest request = testing::sample_request();
    request.set("買受人", buyer);
    return request;
}

// Records, for every request the worker hands over, the buyer and whether the busy event was
// set at that moment; tells the request issued unless `then` says otherwise.
struct Recorder {
    channels::Event busy;
    std::mutex mutex;
    std::vector<std::string> buyers;
    std::vector<bool> busy_while_issuing;

    ReceiptWorker::Issue issue(
        std::function<std::optional<FailureKind>(const std::string&)> then = {}) {
        return [this, then](const ReceiptRequest& request) {
            const std::string buyer = request.get<std::string>("買受人");
            {
                const std::lock_guard lock(mutex);
                buyers.push_back(buyer);
                busy_while_issuing.push_back(busy.is_set());
            }
            if (then) {
                if (const std::optional<FailureKind> failed = then(buyer)) {
                    return not_issued_outcome(request, *failed);
                }
            }
            IssuedReceipt issued;
            issued.buyer = buyer;
            return issued_outcome(issued);
        };
    }
};

std::vector<std::string> buyers_told(channels::Queue& outcomes) {
    std::vector<std::string> told;
    while (const std::optional<channels::Message> outcome = outcomes.try_get()) {
        told.push_back((*outcome)->get<std::string>("買受人") + " " +
                       (*outcome)->get<std::string>("結果"));
    }
    return told;
}

TEST(ReceiptWorker, IssuesInOrderUntilTheEmptyMessageAndClearsTheEvent) {
    Recorder recorder;
    channels::Queue queue;
    queue.put(request_for("甲"));
    queue.put(request_for("乙"));
    queue.put(std::nullopt);
    queue.put(request_for("丙"));  // after the end: never issued
    { ReceiptWorker worker(queue, recorder.busy, recorder.issue()); }
    EXPECT_EQ(recorder.buyers, (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(recorder.busy_while_issuing, (std::vector<bool>{true, true}));
    EXPECT_FALSE(recorder.busy.is_set());
    EXPECT_EQ(queue.size(), 1u);
}

TEST(ReceiptWorker, SetsTheEventOnlyWhileIssuing) {
    Recorder recorder;
    channels::Queue queue;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ReceiptWorker worker(queue, recorder.busy,
                         recorder.issue([&](const std::string&) -> std::optional<FailureKind> {
                             started.set_value();
                             released.wait();
                             return std::nullopt;
                         }));
    EXPECT_FALSE(recorder.busy.is_set());  // idle: nothing to do yet
    queue.put(request_for("甲"));
    started.get_future().wait();
    EXPECT_TRUE(recorder.busy.is_set());
    release.set_value();
    queue.put(std::nullopt);
    worker.join();
    EXPECT_FALSE(recorder.busy.is_set());
}

// A receipt that was not issued is an outcome like any other: it is put on the outcome queue in
// its place, the event still ends clear, and the next request is issued.
TEST(ReceiptWorker, PutsEachOutcomeInOrderAndGoesOnAfterOneNotIssued) {
    Recorder recorder;
    channels::Queue queue;
    channels::Queue outcomes;
    queue.put(request_for("壞"));
    queue.put(request_for("好"));
    queue.put(request_for("壞"));  // the last one fails: the event must still end clear
    queue.put(std::nullopt);
    {
        ReceiptWorker worker(queue, recorder.busy, recorder.issue([](const std::string& buyer) {
            return buyer == "壞" ? std::optional(FailureKind::template_missing) : std::nullopt;
        }),
                             &outcomes);
    }
    EXPECT_EQ(recorder.buyers, (std::vector<std::string>{"壞", "好", "壞"}));
    EXPECT_EQ(recorder.busy_while_issuing, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(recorder.busy.is_set());
    EXPECT_EQ(buyers_told(outcomes),
              (std::vector<std::string>{std::string("壞 ") + channels::kOutcomeNotIssued,
                                        std::string("好 ") + channels::kOutcomeIssued,
                                        std::string("壞 ") + channels::kOutcomeNotIssued}));
}

}  // namespace
}  // namespace kestrune::receipt
