/*
 * Prepares what an office process needs on disk before it starts: a locked profile slot, seeded
 * settings and a font configuration. Processes share nothing but the file system, and the flock on
 * a slot's lock file decides who may change that slot. ProfileSlot::acquire takes the lock, and
 * the returned object carries the descriptor until it is destroyed or assigned over. seed_profile
 * takes no lock itself, so a slot's folder should be seeded while its ProfileSlot is alive and
 * before the office reads it. The version that office_product_version finds is in the form
 * seed_profile records; an empty one makes seeding a no-op.
 */
#include "office_setup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "common/pending_file.h"
#include "leafpress_aliases.inc"  // kFontAliases: the text of fonts/leafpress-aliases.conf

namespace leafpress {
namespace fs = std::filesystem;

namespace {

// More offices than this at one moment means something is leaking helpers.
constexpr int kMaxSlots = 64;

// The error number is passed in, not read from errno here, because building the message or closing
// a descriptor first could overwrite errno.
std::runtime_error io_error(const std::string& what, const fs::path& path, int error) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// Replaces `path` whole (never half a file for the office to read), or throws std::runtime_error.
void write_file(const fs::path& path, const std::string& text) {
    try {
        kestrune::replace_file(path, text);
    } catch (const std::system_error& error) {
        throw std::runtime_error(error.what());
    }
}

// A file that cannot be opened gives an empty string, not an exception, so callers detect failure
// by not finding the text they search for.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One registry setting as the office writes it: one <item> per line.
struct RegistrySetting {
    std::string path;
    std::string name;
    std::string value;

    // Identifies a setting by path and name alone, so seed_profile finds an older line whatever
    // value it holds. The closing quote after the name keeps a longer name with the same beginning
    // from matching.
    std::string key() const { return "oor:path=\"" + path + "\"><prop oor:name=\"" + name + "\""; }
    // The value goes in unescaped, so it must contain no XML special characters. Building the line
    // from key() guarantees that the next seeding recognises it.
    std::string line() const {
        return "<item " + key() + " oor:op=\"fuse\"><value>" + value + "</value></prop></item>";
    }
};

// The closing tag must stay, on a line of its own: seed_profile inserts its settings just before
// it.
constexpr std::string_view kEmptyRegistry =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "</oor:items>\n";

// Takes the flock of `lock_path` without waiting: the open descriptor, or -1 when another office
// holds it. Throws std::runtime_error when the file cannot be opened or locked otherwise.
int try_lock(const fs::path& lock_path) {
    // O_CLOEXEC keeps a program started by this process from inheriting the descriptor, which
    // would hold the lock after this process let go of it.
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw io_error("cannot open", lock_path, errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return fd;
    }
    // Saved before close, which may change errno.
    const int lock_error = errno;
    ::close(fd);
    if (lock_error != EWOULDBLOCK) {
        throw io_error("cannot lock", lock_path, lock_error);
    }
    return -1;
}

void remove_scratch_of(const fs::path& slot_folder) noexcept {
    std::error_code ignored;
    fs::remove_all(slot_folder / "work", ignored);
    fs::remove_all(slot_folder / "tmp", ignored);
}

// The permissions are set in a separate step because creation is subject to the umask and leaves
// the mode of an existing folder alone.
void make_private_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) {
        fs::permissions(folder, fs::perms::owner_all, error);
    }
    if (error) {
        throw std::runtime_error("cannot create " + folder.string() + ": " + error.message());
    }
}

// Covers element text only: quotes are left as they are, so the result does not belong in an
// attribute value. Working character by character in one pass means the ampersands it adds are not
// escaped again; "a&b" becomes "a&amp;b".
std::string xml_escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

fs::path user_cache_folder() {
    // Testing the first character for a slash rejects both a relative path and an empty value, and
    // the search then moves on to HOME.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        return fs::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return fs::path(home) / ".cache";
    }
    throw std::runtime_error(
        "no cache folder: neither XDG_CACHE_HOME nor HOME is an absolute path");
}

fs::path profile_root() {
    return user_cache_folder() / "kestrune" / "leafpress-profile";
}

ProfileSlot ProfileSlot::acquire(const fs::path& root) {
    std::error_code error;
    fs::create_directories(root, error);
    if (error) {
        throw std::runtime_error("cannot create " + root.string() + ": " + error.message());
    }
    // Lower numbers are tried first, so warm profiles are preferred: with slots 0 and 1 held, the
    // caller gets slot-2. A busy slot is skipped, but a lock file that cannot be opened ends the
    // search with an exception.
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        const std::string name = "slot-" + std::to_string(slot);
        const int fd = try_lock(root / (name + ".lock"));
        if (fd < 0) {
            continue;
        }
        // The object owns the descriptor from here on, so an exception in the steps below closes
        // it and frees the slot.
        ProfileSlot taken(root / name, fd);
        fs::create_directories(taken.folder_, error);
        if (error) {
            throw std::runtime_error("cannot create " + taken.folder_.string() + ": " +
                                     error.message());
        }
        // What an office killed while holding this slot left is ours to remove now.
        taken.remove_scratch();
        make_private_folder(taken.work_folder());
        make_private_folder(taken.temp_folder());
        return taken;
    }
    throw std::runtime_error("all " + std::to_string(kMaxSlots) + " office profiles under " +
                             root.string() + " are in use");
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// this object.
ProfileSlot::ProfileSlot(ProfileSlot&& other) noexcept
    : folder_(std::move(other.folder_)), lock_fd_(std::exchange(other.lock_fd_, -1)) {}

ProfileSlot& ProfileSlot::operator=(ProfileSlot&& other) noexcept {
    // Without this check a self-move would close the very lock the object goes on to keep.
    if (this != &other) {
        if (lock_fd_ >= 0) {
            ::close(lock_fd_);
        }
        folder_ = std::move(other.folder_);
        lock_fd_ = std::exchange(other.lock_fd_, -1);
    }
    return *this;
}

// Releases the lock but leaves the scratch folders on disk; they stay until remove_scratch, a
// sweep or the next acquire of this slot deletes them.
ProfileSlot::~ProfileSlot() {
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);  // closing the last descriptor drops the flock
    }
}

void ProfileSlot::clear_work() const noexcept {
    std::error_code error;
    // The error_code forms keep this noexcept function from throwing. A folder that cannot be read
    // ends the loop, while an entry that cannot be removed is passed over.
    for (fs::directory_iterator entry(work_folder(), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        fs::remove_all(entry->path(), ignored);
    }
}

// Call this while the slot is still held. After release another process may have taken it, and its
// scratch folders would be deleted.
void ProfileSlot::remove_scratch() const noexcept {
    remove_scratch_of(folder_);
}

void sweep_idle_slots(const fs::path& root) noexcept {
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        const std::string name = "slot-" + std::to_string(slot);
        // Checked before locking, since try_lock would create a lock file for a slot that was
        // never used.
        if (!fs::exists(root / name)) {
            continue;
        }
        try {
            const int fd = try_lock(root / (name + ".lock"));
            if (fd >= 0) {
                // Deletion comes before the close, so no other process can acquire the slot and
                // make fresh folders while the old ones are being removed.
                remove_scratch_of(root / name);
                ::close(fd);
            }
        } catch (const std::exception&) {
            // A slot we cannot lock is not ours to clean.
        }
    }
}

std::string office_product_version(const fs::path& program_folder) {
    const std::string registry =
        read_file(program_folder / ".." / "share" / "registry" / "main.xcd");
    // The installation's value, not the schema's empty default: the prop without a type.
    const size_t prop = registry.find("<prop oor:name=\"ooSetupVersion\">");
    // When the prop is missing, this search starts at npos and finds nothing, and so does the next
    // one. The single test below therefore covers each failure.
    const size_t value = registry.find("<value>", prop);
    const size_t end = registry.find("</value>", value);
    if (prop == std::string::npos || value == std::string::npos || end == std::string::npos) {
        return {};
    }
    const size_t start = value + std::string_view("<value>").size();
    const std::string version = registry.substr(start, end - start);
    // Accepts 1 to 15 characters, digits and dots only: "7.4" passes, "7.4-beta" gives an empty
    // result. Such a string is also safe to place in XML unescaped.
    const bool plausible = !version.empty() && version.size() < 16 &&
                           version.find_first_not_of("0123456789.") == std::string::npos;
    return plausible ? version : std::string();
}

void seed_profile(const fs::path& profile_folder, std::string_view product_version, bool guarded) {
    if (product_version.empty()) {
        return;
    }
    // The unguarded values are written out, not omitted, because slots are reused: a "true" or a
    // level 3 left by an earlier guarded run would otherwise stay in force.
    const std::vector<RegistrySetting> settings = {
        {"/org.openoffice.Setup/Product", "ooSetupLastVersion", std::string(product_version)},
        {"/org.openoffice.Office.Recovery/AutoSave", "Enabled", "false"},
        {"/org.openoffice.Office.Recovery/RecoveryInfo", "Enabled", "false"},
        {"/org.openoffice.Office.Linguistic/SpellChecking", "IsSpellAuto", "false"},
        // A document is somebody else's: the office fetches nothing it links to (pictures,
        // frames, OLE links by file path or URL) and runs none of its macros. The office lowers
        // the macro security level when a document asks, but never touches DisableMacrosExecution.
        {"/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks",
         guarded ? "true" : "false"},
        {"/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution",
         guarded ? "true" : "false"},
        {"/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel",
         guarded ? "3" : "2"},
        // Nothing leaves the machine at start: no crash report upload.
        {"/org.openoffice.Office.Common/Misc", "CrashReport", "false"},
    };

    const fs::path user = profile_folder / "user";
    std::error_code error;
    fs::create_directories(user, error);
    if (error) {
        throw std::runtime_error("cannot create " + user.string() + ": " + error.message());
    }
    const fs::path registry_path = user / "registrymodifications.xcu";
    std::string old_text = fs::exists(registry_path) ? read_file(registry_path) : std::string();
    if (old_text.find("</oor:items>") == std::string::npos) {
        old_text = kEmptyRegistry;  // missing or cut short: start from an empty registry
    }

    // Keep every line except older values of our settings; ours go in before the closing tag.
    std::istringstream lines(old_text);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        bool ours = false;
        for (const RegistrySetting& setting : settings) {
            ours = ours || line.find(setting.key()) != std::string::npos;
        }
        // Older lines for our settings are dropped here and written anew below, so duplicates from
        // earlier runs collapse into one.
        if (!ours) {
            text += line + "\n";
        }
    }
    std::string ours;
    for (const RegistrySetting& setting : settings) {
        ours += setting.line() + "\n";
    }
    // Our lines always go in last and in the same order, so seeding again with the same arguments
    // yields identical text, and the comparison below then skips the write.
    text.insert(text.rfind("</oor:items>"), ours);
    if (text != old_text) {
        write_file(registry_path, text);
    }
}

fs::path write_font_config(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw std::runtime_error("cannot create " + folder.string() + ": " + error.message());
    }
    const fs::path aliases = folder / "leafpress-aliases.conf";
    const fs::path config = folder / "fonts.conf";
    // Written before fonts.conf, which includes this file with ignore_missing "no" and so must not
    // appear before it. The system configuration, by contrast, may be absent.
    write_file(aliases, std::string(kFontAliases));
    write_file(config,
               "<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n"
               "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
               "  <include ignore_missing=\"no\">" +
                   xml_escaped(aliases.string()) +
                   "</include>\n"
                   "</fontconfig>\n");
    return config;
}

// The path must be absolute, as its leading slash is the third one in the URL. Bytes are read as
// unsigned because a negative char would index outside kHex.
std::string file_url(const fs::path& absolute_path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : absolute_path.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // The high four bits give the first digit and the low four the second. A space, 0x20,
            // becomes "%20", and the three UTF-8 bytes of "標" become "%E6%A8%99".
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

}  // namespace leafpress
