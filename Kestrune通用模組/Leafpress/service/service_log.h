// The office service's log: one line per event, the local time first, appended to one file.
//
// The file is also the service's standard output and error, and so its offices', which inherit
// them: whatever an office prints lands there too. Past 1 MiB the file is renamed to "<file>.1"
// (replacing the older one) and a new one begun, so the log stays small however long the service
// runs. Thread-safe.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace leafpress {

class ServiceLog {
  public:
    // Opens `file` for appending, turning a full one into "<file>.1" first, and makes it the
    // standard output and error of this process. Throws std::runtime_error when it cannot.
    explicit ServiceLog(std::filesystem::path file);
    ServiceLog(const ServiceLog&) = delete;
    ServiceLog& operator=(const ServiceLog&) = delete;

    // Appends `line`. Never throws: a log that cannot be written is not worth a failed
    // conversion.
    void write(std::string_view line) noexcept;

  private:
    // Begins a new file when the current one has grown past the limit (or when `always`).
    void start_file(bool always);

    std::mutex mutex_;
    std::filesystem::path file_;
};

// The time since `start` for a log line, e.g. "0.21 s".
std::string seconds_since(std::chrono::steady_clock::time_point start);

}  // namespace leafpress
