#include "install/tests/command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kestrune::install_testing {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& added : extra) {
            replaced = replaced || added.substr(0, added.find('=')) == name;
        }
        if (!replaced) {
            merged.push_back(entry);
        }
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) {
        out.push_back(text.data());
    }
    out.push_back(nullptr);
    return out;
}

// Starts argv with its standard output and error in `out_file` and `err_file`.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const fs::path& folder, const fs::path& out_file, const fs::path& err_file) {
    if (argv.empty()) {
        throw std::runtime_error("run_command: no program given");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = merged_environment(environment);
    std::vector<char*> argument_pointers = pointers(arguments);
    std::vector<char*> variable_pointers = pointers(variables);
    pid_t pid = -1;
    const int failure = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr,
                                     argument_pointers.data(), variable_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        throw std::runtime_error("cannot start " + describe(argv) + ": " + std::strerror(failure));
    }
    return pid;
}

// Waits for `pid` to end; its exit status, or 128 + the signal that ended it.
int wait_for(pid_t pid, int options, bool* ended) {
    int wait_status = 0;
    pid_t waited = -1;
    while ((waited = waitpid(pid, &wait_status, options)) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("cannot wait for process " + std::to_string(pid));
        }
    }
    *ended = waited == pid;
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment, const fs::path& folder) {
    const ScratchFolder streams;
    const pid_t pid = start(argv, environment, folder, streams / "out", streams / "err");
    bool ended = false;
    CommandResult result;
    result.status = wait_for(pid, 0, &ended);
    result.out = read_file(streams / "out");
    result.err = read_file(streams / "err");
    return result;
}

RunningCommand::RunningCommand(const std::vector<std::string>& argv,
                               const std::vector<std::string>& environment) {
    pid_ = start(argv, environment, {}, streams_ / "out", streams_ / "err");
}

RunningCommand::~RunningCommand() {
    if (!ended_) {
        kill(pid_, SIGTERM);
        int ignored = 0;
        while (waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
        }
    }
}

bool RunningCommand::running() {
    if (!ended_) {
        wait_for(pid_, WNOHANG, &ended_);
    }
    return !ended_;
}

std::string RunningCommand::err() const {
    return read_file(streams_ / "err");
}

std::string describe(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& argument : argv) {
        line += (line.empty() ? "" : " ") + argument;
    }
    return line;
}

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "kestrune-install-test-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder from " + pattern + ": " +
                                 std::strerror(errno));
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace kestrune::install_testing
