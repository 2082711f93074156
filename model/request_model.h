// The receipt request: what the window sends the host for each accepted press of the output
// button, as an ordered map of text keys to values.
//
// Header-only and free of Qt, so the host includes it and links nothing of the window.
// Thread rule: a plain value; share it across threads only as any value (the channel queues
// move it).
#pragma once

#include <array>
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
//   "存檔路徑" text, the output folder, kDefaultOutputFolder (a Windows path: map it with
//              kestrune::map_drive_path where files are written)
//   "顯示免用統一發票章", "顯示負責人章", "顯示日期" flags
//   "年", "月", "日" whole numbers, the receipt date
// The output folder every request of the window names, and the folder the host journals in
// when a request names none it can use.
inline constexpr std::string_view kDefaultOutputFolder = "C:/Kestrune/免用統一發票收據/";

inline constexpr std::array<std::string_view, 13> kReceiptRequestKeys{"版本",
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

}  // namespace kestrune::channels
