// The channel contract between the receipt window (module GUI) and its host.
//
// The host creates two maps of named channels and passes them to the window's entry function:
//   - queues (QueueMap): "get_receipt" carries one ReceiptRequest per accepted press of the
//     output button, then one empty message when the window closes (no more requests will come);
//     "end" carries one empty message when the window closes.
//   - events (EventMap): "get_receipt" is set by the host while its worker produces a receipt and
//     cleared when done (the window only tests it); "end" is set by the window when it closes.
// Close sequence, in this order: empty message on "end", set "end", empty message on
// "get_receipt".
//
// Header-only and free of Qt, so the host includes it and links nothing of the window.
// Thread rule: Queue and Event are safe to use from any number of threads at once; the maps
// themselves are built before the window starts and not changed while it runs.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kestrune::channels {

// A whole number of any size, kept as its decimal text ("-60", "123456789012345678901234").
struct WholeNumber {
    std::string decimal;
    friend bool operator==(const WholeNumber&, const WholeNumber&) = default;
};

// The value types a receipt request carries: texts, flags, whole numbers and lists of them.
using RequestValue = std::variant<std::string, bool, WholeNumber, std::vector<std::string>,
                                  std::vector<WholeNumber>>;

// The thirteen keys of a receipt request, in the order the window builds them.
//   "版本" text, always "正式版"       "買受人" text         "買受人統一編號" text
//   "品名" list of texts              "數量" list of whole numbers
//   "單件價格" list of whole numbers (the three lists are parallel, one element per item row)
//   "存檔路徑" text, the output folder "C:/Kestrune/免用統一發票收據/" (a Windows path: map it
//              with kestrune::map_drive_path where files are written)
//   "顯示免用統一發票章", "顯示負責人章", "顯示日期" flags
//   "年", "月", "日" whole numbers, the receipt date
inline constexpr std::array<std::string_view, 13> receipt_request_keys{"版本",
                                                                       "買受人",
                                                                       "買受人統一編號",
                                                                       "品名",
                                                                       "數量",
                                                                       "單件價格",
                                                                       "存檔路徑",
                                                                       "顯示免用統一發票章",
                                                                       "顯示負責人章",
                                                                       "顯示日期",
                                                                       "年",
                                                                       "月",
                                                                       "日"};

// A map from text keys (UTF-8) to values that keeps the order in which keys were first set.
class ReceiptRequest {
  public:
    using Entry = std::pair<std::string, RequestValue>;

    // Sets `key` to `value`: in place when the key exists, else appended at the end.
    void set(std::string key, RequestValue value) {
        for (Entry& entry : entries_) {
            if (entry.first == key) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.emplace_back(std::move(key), std::move(value));
    }

    // The value of `key`. Throws std::out_of_range naming the key when it is missing.
    const RequestValue& at(std::string_view key) const {
        for (const Entry& entry : entries_) {
            if (entry.first == key) {
                return entry.second;
            }
        }
        throw std::out_of_range("receipt request has no key \"" + std::string(key) + "\"");
    }

    // The value of `key` as type T. Throws as at does, or std::bad_variant_access on a type
    // mismatch.
    template <class T>
    const T& get(std::string_view key) const {
        return std::get<T>(at(key));
    }

    const std::vector<Entry>& entries() const { return entries_; }
    friend bool operator==(const ReceiptRequest&, const ReceiptRequest&) = default;

  private:
    std::vector<Entry> entries_;
};

namespace detail {

inline void append_quoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '\'';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\x";
                    out += hex[byte >> 4];
                    out += hex[byte & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '\'';
}

template <class Item, class Write>
void append_list(std::string& out, const std::vector<Item>& items, Write write) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            out += ", ";
        }
        write(items[i]);
    }
    out += ']';
}

}  // namespace detail

// The request in map notation on one line: {'版本': '正式版', '品名': ['筆', ''], '數量': [2, 3],
// '顯示日期': True, '年': 2025, ...}. Keys and texts in single quotes (a quote, a backslash and
// control characters escaped with a backslash), lists in square brackets, flags True or False,
// whole numbers in decimal. Entries in the request's order.
inline std::string to_map_notation(const ReceiptRequest& request) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : request.entries()) {
        if (!first) {
            out += ", ";
        }
        first = false;
        detail::append_quoted(out, key);
        out += ": ";
        std::visit(
            [&out](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) {
                    detail::append_quoted(out, v);
                } else if constexpr (std::is_same_v<V, bool>) {
                    out += v ? "True" : "False";
                } else if constexpr (std::is_same_v<V, WholeNumber>) {
                    out += v.decimal;
                } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
                    detail::append_list(
                        out, v, [&out](const std::string& s) { detail::append_quoted(out, s); });
                } else {
                    detail::append_list(out, v, [&out](const WholeNumber& n) { out += n.decimal; });
                }
            },
            value);
    }
    out += '}';
    return out;
}

// A queue message: a receipt request, or empty (std::nullopt) for "no more / the window ended".
using Message = std::optional<ReceiptRequest>;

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

    // Takes the oldest message if there is one, without waiting.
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

// The window module's entry function, as the host finds it with dlsym(handle, gui_entry_name).
// Both pointers null starts the window standalone (the placeholder "X" for both maps): requests
// go to standard output and no channel is touched. Otherwise both must be non-null and outlive
// the call. The call runs the window on the calling thread and returns after it has closed and
// the close sequence has been sent. Failures leave it as C++ exceptions (std::exception).
inline constexpr const char* gui_entry_name = "GUI";
using GuiEntry = void (*)(QueueMap* Queue_All_variable, EventMap* Event_All_variable);

}  // namespace kestrune::channels
