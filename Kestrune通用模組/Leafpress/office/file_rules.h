// Landlock file rules for the office helper: once they hold, the helper and every process it
// starts may read only what an office needs to load and render (the system's programs, libraries
// and fonts under /usr and the office's installation, a few files of /etc, its own /proc entry)
// and may write only its own profile slot (office_setup.h) and /dev/null. A document that asks
// for a file elsewhere (a linked picture, an included text, another customer's receipt, the
// user's home) gets EACCES, whatever the office's own settings say. Programs may be run from the
// read-only system folders only, never from anything the office can write.
//
// Used when the kernel offers Landlock (any ABI; rights a kernel's ABI lacks are left to the
// other layers); otherwise the layer is left out and says so.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace leafpress {

struct FileRule {
    enum class Right {
        read,  // read files and list folders beneath the path
        run,   // read, and run programs beneath the path
        write  // read, write, create, rename and remove beneath the path
    };
    std::filesystem::path path;
    Right right;
};

// What the office loading from `program_folder` with its profile slot at `slot_folder` needs,
// taken from the environment too (HOME, XDG_* for the user's fonts and font cache, read only).
// Paths that do not exist are left out when the rules are applied.
std::vector<FileRule> office_file_rules(const std::filesystem::path& program_folder,
                                        const std::filesystem::path& slot_folder);

// Restricts the calling thread, the threads and processes it starts afterwards, to `rules` with
// Landlock, and says how it went: "landlock file rules on", or "landlock file rules off (<why>)"
// when the kernel has no Landlock or refuses the rules (nothing is restricted then).
// REQUIRES: called before the process starts any thread (threads already running keep every
// right); sets no_new_privs for the process.
std::string restrict_files(const std::vector<FileRule>& rules);

}  // namespace leafpress
