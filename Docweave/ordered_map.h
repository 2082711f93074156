// InsertionOrderedMap: a map from text to V that iterates in insertion order.
//
// put() on an existing key replaces its value and keeps the key's place; a new key goes to the
// end. Lookups are linear, which suits the few dozen placeholders a queue holds.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace docweave {

template <typename V>
class InsertionOrderedMap {
  public:
    using value_type = std::pair<std::string, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;

    // Stores `value` under `key`; returns the stored value.
    V& put(std::string key, V value) {
        if (V* found = find(key)) {
            *found = std::move(value);
            return *found;
        }
        return entries_.emplace_back(std::move(key), std::move(value)).second;
    }
    V* find(std::string_view key) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const value_type& e) { return e.first == key; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    const V* find(std::string_view key) const {
        return const_cast<InsertionOrderedMap*>(this)->find(key);
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    bool operator==(const InsertionOrderedMap&) const = default;

  private:
    std::vector<value_type> entries_;
};

}  // namespace docweave
