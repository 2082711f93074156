#include "host/desktop/receipt_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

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
// set at that moment.
struct Recorder {
    channels::Event busy;
    std::mutex mutex;
    std::vector<std::string> buyers;
    std::vector<bool> busy_while_issuing;
    std::vector<std::string> warnings;

    ReceiptWorker::Issue issue(std::function<void(const std::string&)> then = {}) {
        return [this, then](const ReceiptRequest& request) {
            const std::string buyer = request.get<std::string>("買受人");
            {
                const std::lock_guard lock(mutex);
                buyers.push_back(buyer);
                busy_while_issuing.push_back(busy.is_set());
            }
            if (then) {
                then(buyer);
            }
            IssuedReceipt issued;
            issued.buyer = buyer;
            return issued;
        };
    }
    Warn warn() {
        return [this](const std::string& message) {
            const std::lock_guard lock(mutex);
            warnings.push_back(message);
        };
    }
};

TEST(ReceiptWorker, IssuesInOrderUntilTheEmptyMessageAndClearsTheEvent) {
    Recorder recorder;
    channels::Queue queue;
    queue.put(request_for("甲"));
    queue.put(request_for("乙"));
    queue.put(std::nullopt);
    queue.put(request_for("丙"));  // after the end: never issued
    { ReceiptWorker worker(queue, recorder.busy, recorder.issue(), recorder.warn()); }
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
    ReceiptWorker worker(queue, recorder.busy, recorder.issue([&](const std::string&) {
        started.set_value();
        released.wait();
    }),
                         recorder.warn());
    EXPECT_FALSE(recorder.busy.is_set());  // idle: nothing to do yet
    queue.put(request_for("甲"));
    started.get_future().wait();
    EXPECT_TRUE(recorder.busy.is_set());
    release.set_value();
    queue.put(std::nullopt);
    worker.join();
    EXPECT_FALSE(recorder.busy.is_set());
}

TEST(ReceiptWorker, ClearsTheEventAndGoesOnWhenAReceiptFails) {
    Recorder recorder;
    channels::Queue queue;
    queue.put(request_for("壞"));
    queue.put(request_for("好"));
    queue.put(request_for("壞"));  // the last one fails: the event must still end clear
    queue.put(std::nullopt);
    {
        ReceiptWorker worker(queue, recorder.busy, recorder.issue([](const std::string& buyer) {
            if (buyer == "壞") {
                throw std::runtime_error("the template is gone");
            }
        }),
                             recorder.warn());
    }
    EXPECT_EQ(recorder.buyers, (std::vector<std::string>{"壞", "好", "壞"}));
    EXPECT_EQ(recorder.busy_while_issuing, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(recorder.busy.is_set());
    ASSERT_EQ(recorder.warnings.size(), 2u);
    EXPECT_NE(recorder.warnings[0].find("the template is gone"), std::string::npos);
}

}  // namespace
}  // namespace kestrune::receipt
