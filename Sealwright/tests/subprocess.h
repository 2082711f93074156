// Test helpers for running programs (our tool, and other implementations of the same formats)
// and for scratch folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sealwright::testing_support {

struct RunResult {
    int exit_code = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `argv` (argv[0] looked up on PATH unless it contains a "/") with `input` on standard
// input, waits, and returns what it wrote. Throws std::runtime_error if it cannot start.
RunResult run_program(const std::vector<std::string>& argv, std::string_view input = {});

// A fresh folder under the system's temporary folder, removed with its contents on destruction.
class ScratchDir {
  public:
    ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

}  // namespace sealwright::testing_support
