/*
 * Picks the service folder's place, creates what is missing and refuses a folder that fails the
 * privacy checks. ServiceFolder::open() creates the parents first, then makes the base private and
 * only then the folder inside it, so the outer one is closed to other users before the inner one
 * is made. Each failure leaves as a std::runtime_error.
 */
#include "service_folder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "office_setup.h"

namespace leafpress {
namespace fs = std::filesystem;

namespace {

fs::path base_folder() {
    // A relative XDG_RUNTIME_DIR counts as unset: it would name another folder for each working
    // directory.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/') {
        return fs::path(runtime) / "kestrune";
    }
    return user_cache_folder() / "kestrune";
}

// Creates `folder` (mode 0700) when missing; makes sure it is a private folder of ours.
void make_private(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create " + folder.string() + ": " + std::strerror(errno));
    }
    struct stat status {};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(folder.c_str(), &status) != 0) {
        throw std::runtime_error("cannot look at " + folder.string() + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw std::runtime_error(folder.string() + " is not a folder");
    }
    if (status.st_uid != ::geteuid()) {
        throw std::runtime_error(folder.string() + " belongs to user " +
                                 std::to_string(status.st_uid) + ", not to this user");
    }
    // 0755 & 077 is 055, so that folder is narrowed; 0700 gives 0 and skips the chmod.
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot make " + folder.string() +
                                 " private: " + std::strerror(errno));
    }
}

}  // namespace

ServiceFolder ServiceFolder::open() {
    const fs::path base = base_folder();
    std::error_code error;
    fs::create_directories(base.parent_path(), error);
    if (error) {
        throw std::runtime_error("cannot create " + base.parent_path().string() + ": " +
                                 error.message());
    }
    make_private(base);
    ServiceFolder folder(base / "leafpress-service");
    make_private(folder.path());
    // size() leaves out the closing NUL, hence >=: a path that fills sun_path exactly has no room
    // for it.
    if (folder.socket().native().size() >= sizeof(sockaddr_un{}.sun_path)) {
        throw std::runtime_error("the socket path " + folder.socket().string() +
                                 " is too long for a Unix socket");
    }
    return folder;
}

}  // namespace leafpress
