// Starting the library's internal programs and waiting for them, the POSIX way, in one place.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace leafpress {

// Where a started program's standard streams go and how it is grouped.
struct SpawnPlan {
    // Descriptor that becomes its standard input and output; -1: /dev/null for both.
    int stream = -1;
    // Keep the caller's standard error; false: /dev/null.
    bool keep_error = true;
    // Own session (setsid): no controlling terminal, out of reach of the caller's terminal
    // signals; false: own process group only, so a kill of the group reaches what it starts.
    bool own_session = false;
};

// Starts `program` with `arguments` (after argv[0], which is the program's path) in the caller's
// environment, with default signal dispositions, an empty signal mask and no descriptor open but
// its standard streams, whatever the calling program set for itself. Returns its process id.
// Throws std::system_error (the cause in code(), the program in what()) when it cannot start.
pid_t spawn_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const SpawnPlan& plan);

// The exit status of the child `pid` once it has ended (it is then reaped), waiting at most
// `grace`; nullopt while it runs. A pid that is not (or no longer) our child counts as ended
// with status 0.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds grace);

// How a program ended, e.g. "killed by signal 9 (Killed)" or "exited with status 1".
std::string describe_status(int status);

}  // namespace leafpress
