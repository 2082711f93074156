// The error for a receipt request that cannot be read: a key missing, a value of the wrong type,
// lists that do not line up, a date that does not exist. what() names the key first, e.g.
// "\"數量\": item 3 is not a whole number (\"2.5\")", so the sender can find the fault.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrune::receipt {

class RequestError : public std::runtime_error {
  public:
    RequestError(std::string_view key, const std::string& problem)
        : std::runtime_error("\"" + std::string(key) + "\": " + problem), key_(key) {}

    // The key at fault (one of the thirteen, or an unknown key the request carried).
    const std::string& key() const { return key_; }

  private:
    std::string key_;
};

}  // namespace kestrune::receipt
