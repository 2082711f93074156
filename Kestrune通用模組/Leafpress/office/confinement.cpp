#include "confinement.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace leafpress {
namespace {

// Writes `text` to a /proc file of this process; errno of the failure, or 0.
int write_proc(const char* file, std::string_view text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : errno;
    ::close(fd);
    return error;
}

std::string network_namespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        return std::string("network namespace off (") + std::strerror(errno) + ")";
    }
    // The same user and group inside as outside, so the office's files keep their owner.
    int error = write_proc("/proc/self/setgroups", "deny");
    if (error == 0) {
        error = write_proc("/proc/self/uid_map",
                           std::to_string(uid) + " " + std::to_string(uid) + " 1");
    }
    if (error == 0) {
        error = write_proc("/proc/self/gid_map",
                           std::to_string(gid) + " " + std::to_string(gid) + " 1");
    }
    if (error != 0) {
        // Still without a network; only the user mapping is missing, which files may notice.
        return std::string("network namespace on (user mapping failed: ") + std::strerror(error) +
               ")";
    }
    return "network namespace on";
}

std::string seccomp_network_filter() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return "seccomp network filter off (libseccomp cannot start a filter)";
    }
    int error = 0;
    for (const int family : {AF_INET, AF_INET6}) {
        if (error == 0) {
            error = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1,
                                     SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(family)));
        }
    }
    if (error == 0) {
        error = seccomp_load(filter);
    }
    seccomp_release(filter);
    if (error != 0) {
        return std::string("seccomp network filter off (") + std::strerror(-error) + ")";
    }
    return "seccomp network filter on";
}

}  // namespace

std::string confine_network() {
    return network_namespace() + ", " + seccomp_network_filter();
}

}  // namespace leafpress
