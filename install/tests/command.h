// Running programs from the install tests: a whole command line in, exit status and both output
// streams out. No shell in between, so paths with spaces or ideographs pass as they are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune::install_testing {

struct CommandResult {
    int status = -1;  // the exit status; 128 + the signal number when a signal ended it
    std::string out;
    std::string err;
};

// Runs argv[0] (searched in PATH when it has no "/") with `argv`, in `folder` when not empty, with
// the environment of this process plus `environment` ("NAME=value", replacing a variable of
// the same name). Waits for it to end. Throws std::runtime_error when it cannot be started.
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {},
                          const std::filesystem::path& folder = {});

// The command line as one line, for failure messages.
std::string describe(const std::vector<std::string>& argv);

// A new empty folder under the system's temporary folder, removed with everything in it when
// the ScratchFolder goes.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& tail) const {
        return path_ / tail;
    }

  private:
    std::filesystem::path path_;
};

// A program started like run_command and left running; its output goes to files. The destructor
// ends it (SIGTERM) and waits for it.
class RunningCommand {
  public:
    RunningCommand(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment = {});
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    int pid() const { return pid_; }
    // True while the program has not ended (a program that ended is reaped here).
    bool running();
    // What it wrote on standard error so far.
    std::string err() const;

  private:
    ScratchFolder streams_;
    int pid_ = -1;
    bool ended_ = false;
};

// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string read_file(const std::filesystem::path& file);

}  // namespace kestrune::install_testing
