#include "file_rules.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "office_setup.h"

// Rights of ABI versions newer than the system's header may know.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace leafpress {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kReadRights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr std::uint64_t kWriteRights =
    kReadRights | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
    LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_SYM |
    LANDLOCK_ACCESS_FS_REFER | LANDLOCK_ACCESS_FS_TRUNCATE;
// Every right of ABI 1 (what the office may not do anywhere else: the device nodes included).
constexpr std::uint64_t kAbi1Rights =
    LANDLOCK_ACCESS_FS_EXECUTE | kReadRights | LANDLOCK_ACCESS_FS_WRITE_FILE |
    LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
    LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
    LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
// The rights a rule on a file, not a folder, may carry.
constexpr std::uint64_t kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE |
                                      LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE;

// The rights this kernel's Landlock handles: those of ABI 1, with renames across folders (2)
// and truncation (3) where it has them.
std::uint64_t handled_rights(long abi) {
    std::uint64_t rights = kAbi1Rights;
    if (abi >= 2) {
        rights |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (abi >= 3) {
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    }
    return rights;
}

std::uint64_t rights_of(FileRule::Right right) {
    switch (right) {
        case FileRule::Right::read:
            return kReadRights;
        case FileRule::Right::run:
            return kReadRights | LANDLOCK_ACCESS_FS_EXECUTE;
        case FileRule::Right::write:
            return kWriteRights;
    }
    return 0;
}

// The value of the environment variable `name` when it is an absolute path, else `fallback`.
fs::path folder_from(const char* name, const fs::path& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? fs::path(value) : fallback;
}

std::string off(const std::string& why) {
    return "landlock file rules off (" + why + ")";
}

// Closes a descriptor when it goes.
struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

}  // namespace

std::vector<FileRule> office_file_rules(const fs::path& program_folder,
                                        const fs::path& slot_folder) {
    using Right = FileRule::Right;
    std::vector<FileRule> rules = {
        // Programs, libraries, fonts, the office's own share, locale and time zone data.
        {"/usr", Right::run},
        // The installation, wherever it was configured (normally under /usr already).
        {program_folder.parent_path(), Right::run},
        // What Debian's office links to from its installation: its registry and printing
        // settings in /etc, its bundled and shared extensions in /var.
        {"/var/lib/libreoffice", Right::read},
        {"/var/spool/libreoffice", Right::read},
        // Configuration the office and the libraries it loads read: its registry, fontconfig,
        // the loader's cache, the local time, the user's name (document metadata).
        {"/etc/libreoffice", Right::read},
        {"/etc/fonts", Right::read},
        {"/etc/ld.so.cache", Right::read},
        {"/etc/localtime", Right::read},
        // The C library's locale names; Debian links /usr/share/locale/locale.alias here, and a
        // refused read is retried at every locale lookup.
        {"/etc/locale.alias", Right::read},
        {"/etc/nsswitch.conf", Right::read},
        {"/etc/passwd", Right::read},
        {"/var/cache/fontconfig", Right::read},
        {"/proc/self", Right::read},
        {"/proc/filesystems", Right::read},
        {"/dev/urandom", Right::read},
        {"/dev/null", Right::write},
        {slot_folder, Right::write},
    };
    // The user's own fonts, font settings and font cache: read only, so a start never scans
    // every font again, and nothing the office does can change what other programs render.
    const char* home_text = std::getenv("HOME");
    const fs::path home = home_text != nullptr && home_text[0] == '/' ? home_text : "";
    if (!home.empty()) {
        rules.push_back(
            {folder_from("XDG_DATA_HOME", home / ".local/share") / "fonts", Right::read});
        rules.push_back({home / ".fonts", Right::read});
        rules.push_back(
            {folder_from("XDG_CONFIG_HOME", home / ".config") / "fontconfig", Right::read});
    }
    try {
        rules.push_back({user_cache_folder() / "fontconfig", Right::read});
    } catch (const std::exception&) {
        // No cache folder: fontconfig has none to read either.
    }
    return rules;
}

std::string restrict_files(const std::vector<FileRule>& rules) {
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 0) {
        return off(errno == ENOSYS       ? "the kernel has no Landlock"
                   : errno == EOPNOTSUPP ? "Landlock is disabled in this kernel"
                                         : std::strerror(errno));
    }
    const std::uint64_t handled = handled_rights(abi);
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = handled;
    const int ruleset = static_cast<int>(
        ::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0U));
    if (ruleset < 0) {
        return off(std::string("cannot create a ruleset: ") + std::strerror(errno));
    }
    const Closer ruleset_closer{ruleset};
    for (const FileRule& rule : rules) {
        const int path = ::open(rule.path.c_str(), O_PATH | O_CLOEXEC);
        if (path < 0) {
            continue;  // nothing there: nothing to allow
        }
        const Closer path_closer{path};
        struct stat status {};
        if (::fstat(path, &status) != 0) {
            continue;
        }
        std::uint64_t allowed = rights_of(rule.right) & handled;
        if (!S_ISDIR(status.st_mode)) {
            allowed &= kFileRights;
        }
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = allowed;
        beneath.parent_fd = path;
        if (::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0U) !=
            0) {
            return off("cannot allow " + rule.path.string() + ": " + std::strerror(errno));
        }
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return off(std::string("cannot set no_new_privs: ") + std::strerror(errno));
    }
    if (::syscall(SYS_landlock_restrict_self, ruleset, 0U) != 0) {
        return off(std::string("cannot restrict the helper: ") + std::strerror(errno));
    }
    return "landlock file rules on";
}

}  // namespace leafpress
