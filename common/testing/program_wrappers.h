// Ways to run a program under test that run_program and BackgroundProgram leave to a wrapper: each
// returns the command line that runs `argv` so. Header-only: only the tests that use one include
// it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune::testing {

// `argv` with its standard output on /dev/full, where every write fails (no space left).
inline std::vector<std::string> with_full_standard_output(const std::vector<std::string>& argv) {
    std::vector<std::string> wrapped = {"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

// `argv` run in the working folder `folder`, so a relative name ("--x.json") is found there.
inline std::vector<std::string> in_folder(const std::filesystem::path& folder,
                                          const std::vector<std::string>& argv) {
    std::vector<std::string> wrapped = {"env", "--chdir=" + folder.string()};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

}  // namespace kestrune::testing
