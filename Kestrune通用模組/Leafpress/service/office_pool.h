// The office service's offices: up to a number of warm office helpers (leafpress-office, each in
// an OfficeProcess), each converting one document at a time.
//
// A conversion takes an idle office; when none is idle and fewer than `offices` run, it starts a
// new one (so requests that overlap are converted side by side, one office per core); otherwise
// it waits for one to be free. An office is ended after `conversions_per_office` conversions or
// as soon as it is past `office_memory_ceiling` after one, and one found dead is dropped: the
// next conversion that needs an office starts a fresh one. Every start and end of an office is
// logged.
//
// Thread-safe: any number of threads may convert at once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace leafpress {

class OfficeProcess;

struct PoolSettings {
    std::filesystem::path helper;  // the office helper program
    std::size_t offices = 2;
    std::size_t conversions_per_office = 100;
    std::size_t office_memory_ceiling = std::size_t{768} << 20;
    std::chrono::milliseconds startup_timeout{60'000};
    std::chrono::milliseconds conversion_timeout{120'000};
};

// What became of one conversion.
struct PoolReply {
    enum class Kind {
        converted,  // the PDF is in the output file
        refused,    // the office refused the document, or took too long with it: final
        failed,     // no office could do it (none would start, it died while converting)
    };
    Kind kind;
    std::string reason;  // for refused and failed
};

class OfficePool {
  public:
    OfficePool(PoolSettings settings, std::function<void(const std::string&)> log);
    // Ends every office. REQUIRES: no convert() running.
    ~OfficePool();
    OfficePool(const OfficePool&) = delete;
    OfficePool& operator=(const OfficePool&) = delete;

    // Converts the Word document open for reading at `input` (the service's private copy) to a
    // PDF written into the file open for writing at `output`; the office is given both
    // descriptors. Calls `on_taken` with the office's process id once an office has the
    // document. An office that had ended before taking it is replaced, once; a document that took
    // an office past the conversion time-out is never given to another one (refused: its office
    // was stopped, the other office kept serving). Never throws for the office's sake.
    PoolReply convert(int input, int output, const std::function<void(pid_t)>& on_taken);

  private:
    struct Office;

    // An idle office, or a new one when fewer than `offices` run; waits while all are busy.
    // Throws std::runtime_error when a new office cannot start.
    std::unique_ptr<Office> take();
    // Returns `office` after a conversion: kept for the next one, or ended when it is worn out
    // or dead.
    void give_back(std::unique_ptr<Office> office);

    const PoolSettings settings_;
    const std::function<void(const std::string&)> log_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Office>> idle_;
    std::size_t running_ = 0;  // idle, busy and starting offices
};

}  // namespace leafpress
