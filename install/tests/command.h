// What the install tests add to the shared test support (common/testing/test_support.h): a
// command line with extra environment variables, and a program left running while a test
// watches it.
#pragma once

#include <string>
#include <vector>

#include "common/testing/test_support.h"

namespace kestrune::install_testing {

// `argv` run through env(1) with `assignments` ("NAME=value", an empty value clears) added to
// the environment; env replaces itself with the program, so its process id stays the program's.
std::vector<std::string> with_environment(const std::vector<std::string>& assignments,
                                          const std::vector<std::string>& argv);

// The command line as one line, for failure messages.
std::string describe(const std::vector<std::string>& argv);

// A program started without a shell (argv[0] searched in PATH when it has no "/") and left
// running; its standard output and error go to files. The destructor ends it (SIGTERM) and
// waits for it. Throws std::runtime_error when it cannot be started.
class RunningCommand {
  public:
    explicit RunningCommand(const std::vector<std::string>& argv);
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    int pid() const { return pid_; }
    // True while the program has not ended (a program that ended is reaped here).
    bool running();
    // What it wrote on standard error so far.
    std::string err() const;

  private:
    kestrune::testing::ScratchFolder streams_;
    int pid_ = -1;
    bool ended_ = false;
};

}  // namespace kestrune::install_testing
