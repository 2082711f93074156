// A file written under a temporary name beside its final name. It takes the final name only on
// commit(), in one rename, so a reader of the final name never sees half a file; uncommitted, it
// is removed.
#pragma once

#include <filesystem>

namespace leafpress {

class PendingFile {
  public:
    // Creates an empty file with a fresh hidden name (".leafpress-XXXXXXXXXXXX.pdf") in the
    // folder of `target`. Throws std::runtime_error when the folder is missing or not writable.
    explicit PendingFile(const std::filesystem::path& target);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Renames the temporary file to the target, replacing a file of that name.
    // Throws std::runtime_error when the rename fails (the temporary file is then still removed).
    void commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    bool committed_ = false;
};

}  // namespace leafpress
