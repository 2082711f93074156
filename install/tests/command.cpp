/*
 * Builds command lines for the install tests and keeps a program running in the background while a
 * test watches it. The constructor starts the program with its output going to files in a scratch
 * folder, so it can never block on a full pipe that nobody reads. After that, running() and the
 * destructor share ended_, which records that the process has been reaped. Once it is set, the
 * process id may belong to another program and must not be signalled or waited for.
 */
#include "install/tests/command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kestrune::install_testing {

std::vector<std::string> with_environment(const std::vector<std::string>& assignments,
                                          const std::vector<std::string>& argv) {
    // env takes the leading NAME=value words as assignments and the first word without "=" as the
    // program, so the assignments must come before argv.
    std::vector<std::string> line = {"env"};
    line.insert(line.end(), assignments.begin(), assignments.end());
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

// Arguments are joined by blanks without quoting, so this is for reading, not for running again.
std::string describe(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& argument : argv) {
        line += (line.empty() ? "" : " ") + argument;
    }
    return line;
}

RunningCommand::RunningCommand(const std::vector<std::string>& argv)
    : streams_("kestrune-running") {
    if (argv.empty()) {
        throw std::runtime_error("RunningCommand: no program given");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (streams_ / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (streams_ / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawnp wants pointers to writable characters, hence the copy. The pointers lead into
    // these strings, which must stay unchanged until the call returns.
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    const int failure =
        posix_spawnp(&pid_, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself instead of setting errno. Throwing here means
    // the destructor does not run, so no process id of -1 reaches kill.
    if (failure != 0) {
        throw std::runtime_error("cannot start " + describe(argv) + ": " + std::strerror(failure));
    }
}

RunningCommand::~RunningCommand() {
    if (!ended_) {
        kill(pid_, SIGTERM);
        int ignored = 0;
        // Waits without a time limit, starting again when a signal interrupts the call.
        while (waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
        }
    }
}

bool RunningCommand::running() {
    if (!ended_) {
        int ignored = 0;
        pid_t waited = -1;
        while ((waited = waitpid(pid_, &ignored, WNOHANG)) < 0 && errno == EINTR) {
        }
        // With WNOHANG, 0 means still running. An error such as no such child counts as ended, so
        // a caller's loop cannot go on forever.
        ended_ = waited == pid_ || waited < 0;
    }
    return !ended_;
}

std::string RunningCommand::err() const {
    return kestrune::testing::read_file(streams_ / "err");
}

}  // namespace kestrune::install_testing
