// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace kestrune::receipt::testing {

class TempFolder {
  public:
    TempFolder() {
        // The process id keeps test programs running together apart; the counter does so for
        // folders within one program.
        static std::atomic<int> count{0};
        path_ =
            std::filesystem::temp_directory_path() /
            ("kestrune-host-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        // An earlier process with the same id may have left its folder behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error code form is used because an exception leaving the destructor would end the
        // program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy's destructor would delete the folder while the original still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace kestrune::receipt::testing
