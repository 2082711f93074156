// The channel contract on real queues and flags, across threads.
#include <gtest/gtest.h>

#include <thread>

#include "model/channels.h"
#include "model/receipt_window.h"

namespace kestrune::channels {
namespace {

// A producer thread puts 100 numbered requests and then an empty message while the test thread
// reads, so order must hold with both sides running at once.
TEST(Queue, KeepsOrderAcrossThreadsAndCarriesEmptyMessages) {
    Queue queue;
    std::thread producer([&queue] {
        for (int i = 0; i < 100; ++i) {
            ReceiptRequest request;
            request.set("n", WholeNumber{std::to_string(i)});
            queue.put(std::move(request));
        }
        queue.put(std::nullopt);
    });
    for (int i = 0; i < 100; ++i) {
        // The reader can get ahead of the producer, so get has to wait for a message rather than
        // fail on an empty queue.
        const Message message = queue.get();
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->get<WholeNumber>("n").decimal, std::to_string(i));
    }
    EXPECT_FALSE(queue.get().has_value());
    producer.join();
    EXPECT_EQ(queue.size(), 0u);
}

TEST(Event, SetClearIsSet) {
    Event event;
    EXPECT_FALSE(event.is_set());
    event.set();
    EXPECT_TRUE(event.is_set());
    event.clear();
    EXPECT_FALSE(event.is_set());
}

TEST(Channel, MissingNameIsAClearError) {
    QueueMap queues;
    try {
        channel(queues, "get_receipt");
        FAIL() << "no error";
    } catch (const std::out_of_range& error) {
        // The error text must contain the channel name that was asked for; throwing the right type
        // alone does not pass.
        EXPECT_NE(std::string(error.what()).find("get_receipt"), std::string::npos);
    }
}

TEST(CloseSequence, EndMessageThenEndEventThenLastMessageOnGetReceipt) {
    QueueMap queues{{"end", std::make_shared<Queue>()}, {"get_receipt", std::make_shared<Queue>()}};
    EventMap events{{"end", std::make_shared<Event>()}, {"get_receipt", std::make_shared<Event>()}};
    // The host's worker waits for the last message; by then the earlier steps must be done.
    bool end_seen_first = false;
    std::thread worker([&] {
        EXPECT_FALSE(queues["get_receipt"]->get().has_value());
        // Nothing takes the "end" message before this check, so the queue still holds 1. The plain
        // bool needs no lock because the test thread reads it only after join.
        end_seen_first = events["end"]->is_set() && queues["end"]->size() == 1;
    });
    window::send_close_signals(queues, events);
    worker.join();
    EXPECT_TRUE(end_seen_first);
    EXPECT_FALSE(queues["end"]->get().has_value());
}

TEST(CloseSequence, StopsAtTheStepWhoseChannelIsMissing) {
    QueueMap queues{{"end", std::make_shared<Queue>()}, {"get_receipt", std::make_shared<Queue>()}};
    // With no "end" event the sequence throws at its second step: the "end" queue already holds 1
    // message and "get_receipt" still holds 0.
    EventMap events{{"get_receipt", std::make_shared<Event>()}};
    EXPECT_THROW(window::send_close_signals(queues, events), std::out_of_range);
    EXPECT_EQ(queues["end"]->size(), 1u);
    EXPECT_EQ(queues["get_receipt"]->size(), 0u);
}

}  // namespace
}  // namespace kestrune::channels
