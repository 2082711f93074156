// The folder of the user's office service (leafpress-service): its socket, its lock, its log and
// the private copies of the documents it converts.
//
// $XDG_RUNTIME_DIR/kestrune/leafpress-service when XDG_RUNTIME_DIR is an absolute path (the
// session's own tmpfs, emptied at logout), else <cache>/kestrune/leafpress-service
// (user_cache_folder(), office_setup.h). The folder is private: a real folder (not a link), owned
// by this user, mode 0700. Whoever can reach the socket could hand the service documents, so a
// folder that is not ours is refused rather than used.
//
//   socket      the service's Unix socket
//   lock        held (flock) by the running service for its whole life: one service per folder
//   pid         the running service's process id, for people (the socket is the way to talk to it)
//   log, log.1  what the service did, the older half in log.1
//   work/       the service's copies of the documents in hand; emptied when it starts and ends
#pragma once

#include <filesystem>

namespace leafpress {

class ServiceFolder {
  public:
    // The user's service folder, created when missing (XDG_RUNTIME_DIR too). A folder of ours
    // with wider permissions is narrowed to 0700. Throws std::runtime_error saying why the
    // folder cannot be used: another owner, not a folder, no usable base folder, or a path too
    // long for a socket's address.
    static ServiceFolder open();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path socket() const { return path_ / "socket"; }
    std::filesystem::path lock() const { return path_ / "lock"; }
    std::filesystem::path pid_file() const { return path_ / "pid"; }
    std::filesystem::path log() const { return path_ / "log"; }
    std::filesystem::path work() const { return path_ / "work"; }

  private:
    explicit ServiceFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace leafpress
