// The channel contract between the receipt window (module GUI) and its host.
//
// The host creates two maps of named channels and passes them to the window's entry function:
//   - queues (QueueMap): "get_receipt" carries one ReceiptRequest per accepted press of the
//     output button, then one empty message when the window closes (no more requests will come);
//     "end" carries one empty message when the window closes;
//     "receipt_outcome" (optional: a host without it gets no outcomes shown) carries one
//     ReceiptOutcome map per request the host has finished, issued or not, put by the host and
//     taken by the window (try_get) on its refresh.
//   - events (EventMap): "get_receipt" is set by the host while its worker produces a receipt and
//     cleared when done (the window only tests it); "end" is set by the window when it closes.
// Close sequence, in this order: empty message on "end", set "end", empty message on
// "get_receipt".
//
// The request itself is in model/request_model.h, its map notation in model/map_notation.h,
// and the module's entry function, which takes the two maps, in model/gui_entry.h.
//
// Header-only and free of Qt, so the host includes it and links nothing of the window.
// Thread rule: Queue and Event are safe to use from any number of threads at once; the maps
// themselves are built before the window starts and not changed while it runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/request_model.h"

namespace kestrune::channels {

// A queue message: a receipt request, or empty (std::nullopt) for "no more / the window ended".
using Message = std::optional<ReceiptRequest>;

// What became of one request, as the host sends it on "receipt_outcome": a map of the same
// ordered-key type as a request, with these keys (all present):
//   "結果"      text, kOutcomeIssued or kOutcomeNotIssued
//   "收據號碼"  text, the running number as in the file name and the book ("20261217-003");
//               "" when not issued
//   "買受人"    text, the buyer as issued (as sent when not issued)
//   "總額"      whole number, the receipt's total
//   "PDF"       text, the local path of the PDF (UTF-8); "" when not issued
//   "原因"      text, why it was not issued, in the operator's words; "" when issued
using ReceiptOutcome = ReceiptRequest;
inline constexpr const char* kOutcomeIssued = "已開立";
inline constexpr const char* kOutcomeNotIssued = "收據未開立";

// An unbounded first-in-first-out queue: put never blocks, get waits for a message.
class Queue {
  public:
    void put(Message message) {
        {
            const std::lock_guard lock(mutex_);
            messages_.push_back(std::move(message));
        }
        ready_.notify_one();
    }

    // Takes the oldest message, waiting until there is one.
    Message get() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !messages_.empty(); });
        return take(lock);
    }

    // Takes the oldest message without waiting; nothing when the queue is empty.
    std::optional<Message> try_get() {
        std::unique_lock lock(mutex_);
        if (messages_.empty()) {
            return std::nullopt;
        }
        return take(lock);
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return messages_.size();
    }

  private:
    Message take(std::unique_lock<std::mutex>&) {
        Message message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Message> messages_;
};

// A shared flag.
class Event {
  public:
    void set() { flag_.store(true); }
    void clear() { flag_.store(false); }
    bool is_set() const { return flag_.load(); }

  private:
    std::atomic<bool> flag_{false};
};

using QueueMap = std::map<std::string, std::shared_ptr<Queue>, std::less<>>;
using EventMap = std::map<std::string, std::shared_ptr<Event>, std::less<>>;

// The channel `name` of `channels`. Throws std::out_of_range naming the channel when the map has
// no such entry (or holds an empty pointer under it).
template <class Map>
auto& channel(const Map& channels, std::string_view name) {
    const auto found = channels.find(name);
    if (found == channels.end() || !found->second) {
        throw std::out_of_range("the channel map has no channel named \"" + std::string(name) +
                                "\"");
    }
    return *found->second;
}

}  // namespace kestrune::channels
