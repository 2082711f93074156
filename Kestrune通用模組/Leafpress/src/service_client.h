// The library's side of the user's office service (leafpress-service; service_protocol.h): a
// conversion through it, the service started when none runs, and for the service's command line,
// tests and benchmarks, a look at the running service and a way to stop it.
//
// Nothing here ever fails a conversion because of the service: whatever goes wrong with it
// (no folder, no program, it does not start, answer or survive) comes back as `unavailable`, and
// the converter then uses an office of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "leafpress/leafpress.h"
#include "message_socket.h"
#include "service_folder.h"

namespace leafpress {

enum class ServiceOutcome {
    converted,    // the PDF's bytes are in the output file
    refused,      // the office's verdict on the document, or it held an office past the
                  // conversion time-out: final, `reason` says why
    unavailable,  // no service, or it could not convert: the caller converts by itself
};

struct ServiceAnswer {
    ServiceOutcome outcome;
    std::string reason;  // for refused and unavailable
};

// One converter's connection to the service. Not thread-safe: its Leafpress serialises calls.
class ServiceClient {
  public:
    // Takes from `options` the service program, how a service it starts is set up (idle time,
    // conversions per office, memory ceiling, time-outs: the service keeps the settings of the
    // caller that started it), how long to wait for it, and on_request_sent.
    explicit ServiceClient(Options options) : options_(std::move(options)) {}

    // Converts the Word file `input` into the file open for writing at `output` (the caller's
    // temporary file, passed by its descriptor and never reopened by name), which the service
    // fills from its start. Connects first unless connected, starting the service when none
    // runs; a connection the service has since closed is replaced once. After the service could
    // not be started, it is not tried again for a minute. Throws std::runtime_error when `input`
    // cannot be opened (the caller's own problem).
    ServiceAnswer convert(const std::filesystem::path& input, int output);

    // Closes the connection, so the service may count as idle.
    void disconnect() { socket_.close(); }

  private:
    using Clock = std::chrono::steady_clock;

    // One request on the open connection. `stale` tells that the connection was found closed
    // before an office had the document, so the request may go again on a new one.
    ServiceAnswer ask(int input, int output, bool& stale);
    // Connects to the running service, or starts one and connects; false with `why` when not.
    bool connect(std::string& why);
    // Starts the service program detached from this process; false with `why` when it failed.
    bool start(std::string& why) const;

    Options options_;
    MessageSocket socket_;
    Clock::time_point retry_after_{};
};

// The process id of the service listening in `folder`, or nullopt when none answers.
std::optional<pid_t> running_service(const ServiceFolder& folder);

// Asks the service of `folder` to stop and waits until it has ended (it first answers the
// requests in hand), at most `wait`. True when no service runs any more (or none ran).
bool stop_service(const ServiceFolder& folder, std::chrono::milliseconds wait);

}  // namespace leafpress
