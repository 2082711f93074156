/*
 * Launches a program with posix_spawn and polls for its end. spawn_program turns a SpawnPlan into
 * the file actions and attributes held by SpawnSetup and gives back a bare process id. The caller
 * passes that id to wait_for_exit, which reaps the child once it has ended; its raw wait status is
 * what describe_status puts into words.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace leafpress {
namespace {

using namespace std::chrono_literals;

// Owns the spawn attributes for the life of one posix_spawn call.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    explicit SpawnSetup(const SpawnPlan& plan) {
        posix_spawn_file_actions_init(&actions);
        if (plan.stream >= 0) {
            posix_spawn_file_actions_adddup2(&actions, plan.stream, STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, plan.stream, STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        if (!plan.keep_error) {
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        // File actions run in the order they were added, so this must stay last: closing earlier
        // would take plan.stream away before it is duplicated.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        posix_spawnattr_init(&attributes);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (plan.own_session) {
            flags |= POSIX_SPAWN_SETSID;
        } else {
            flags |= POSIX_SPAWN_SETPGROUP;
            // Group 0 makes the child lead a new group whose id is its own pid.
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        posix_spawnattr_setflags(&attributes, flags);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        // The same set serves twice: empty as the mask above, now full, because signals the caller
        // ignores would otherwise stay ignored across exec.
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes, &signals);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

pid_t spawn_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const SpawnPlan& plan) {
    const SpawnSetup setup(plan);
    std::string path = program.string();
    // argv needs writable, null-terminated strings, so it points into these copies, which must not
    // change or move until posix_spawn returns.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = {path.data()};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno.
    const int error =
        ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot start " + path);
    }
    return pid;
}

// Checks the child before the deadline, so a grace of zero still polls once; an interrupted
// waitpid goes on to the deadline check like a running child.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            return status;
        }
        if (reaped < 0 && errno != EINTR) {
            return 0;  // not our child any more (reaped elsewhere): nothing left to wait for
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
}

std::string describe_status(int status) {
    // On Linux a raw status of 9 reads as signal 9, and 256 as exit status 1.
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    if (WIFEXITED(status)) {
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    }
    return "ended";
}

}  // namespace leafpress
