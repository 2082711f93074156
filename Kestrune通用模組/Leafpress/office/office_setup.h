// What an office process needs before it starts: its own user profile, seeded so that it starts
// quickly, folders of its own for scratch files, and a fontconfig file that renders the Windows
// fonts our documents name with the free faces installed here.
//
// Profiles live under <cache>/kestrune/leafpress-profile/, one folder "slot-N" per office that
// runs at the same moment. A slot is taken by holding an exclusive flock on "slot-N.lock" beside
// it for the life of the office, so concurrent processes (tests run in parallel, two converters
// in one program) never share one profile, and a crashed office frees its slot with its last
// file descriptor. Slots are reused, so their profiles stay warm between runs.
//
// Beside its profile ("slot-N/user") each slot has two scratch folders that only the office
// holding the slot touches: "slot-N/work" for the private copies a conversion reads and writes
// (so the office never puts its lock or temporary files beside the caller's documents) and
// "slot-N/tmp", the office's TMPDIR (LibreOffice leaves folders there at every start). Both are
// emptied when the slot is taken and when the office ends; a killed office's are emptied by the
// next office that starts (sweep_idle_slots), so nothing piles up in the user's TMPDIR or here.
//
// Used by the office helper and the benchmark; nothing here loads LibreOffice.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace leafpress {

// The user's cache folder: $XDG_CACHE_HOME when set and absolute, else $HOME/.cache.
// Throws std::runtime_error when neither is usable.
std::filesystem::path user_cache_folder();

// The folder holding every profile slot: user_cache_folder()/kestrune/leafpress-profile.
std::filesystem::path profile_root();

// One profile slot held for the life of this object (move-only; the destructor releases it).
class ProfileSlot {
  public:
    // Takes the first free slot under `root` (creating folders as needed). Throws
    // std::runtime_error when the folders cannot be made or all slots are busy.
    static ProfileSlot acquire(const std::filesystem::path& root);

    ProfileSlot(ProfileSlot&& other) noexcept;
    ProfileSlot& operator=(ProfileSlot&& other) noexcept;
    ProfileSlot(const ProfileSlot&) = delete;
    ProfileSlot& operator=(const ProfileSlot&) = delete;
    ~ProfileSlot();

    // The profile folder, to be used as the office's UserInstallation.
    const std::filesystem::path& folder() const { return folder_; }
    // The scratch folders (see above), empty and private (0700) once the slot is taken.
    std::filesystem::path work_folder() const { return folder_ / "work"; }
    std::filesystem::path temp_folder() const { return folder_ / "tmp"; }

    // Removes everything in the work folder (the folder stays), as after each conversion. The
    // temporary folder is the running office's own until it ends. Never throws.
    void clear_work() const noexcept;
    // Removes the scratch folders themselves, as the office does when it ends. Never throws.
    void remove_scratch() const noexcept;

  private:
    ProfileSlot(std::filesystem::path folder, int lock_fd)
        : folder_(std::move(folder)), lock_fd_(lock_fd) {}
    std::filesystem::path folder_;
    int lock_fd_ = -1;
};

// Removes the scratch folders of every slot under `root` that no office holds (their offices
// were killed); held slots, this process's own included, are left alone. Never throws.
void sweep_idle_slots(const std::filesystem::path& root) noexcept;

// The product version ("7.4") of the office installed in `program_folder`, read from its
// registry; empty when it cannot be read.
std::string office_product_version(const std::filesystem::path& program_folder);

// Makes sure `profile_folder`/user/registrymodifications.xcu records `product_version` as the
// last version run, so the office skips its first-start work (graphics self-tests and the like),
// that auto-recovery and automatic spell checking are off (a converter needs neither), and that
// a document can neither reach out nor run code: links to outside resources are blocked
// (BlockUntrustedRefererLinks), macros never run (DisableMacrosExecution, MacroSecurityLevel 3)
// and no crash report is sent. With `guarded` false (a diagnosis only: see office_main.cpp) those
// guards are written with the office's own defaults instead, so the office fetches links and
// may run macros as it would out of the box.
// Existing settings are kept; the file is replaced atomically. Does nothing when
// `product_version` is empty. Throws std::runtime_error on I/O failure.
void seed_profile(const std::filesystem::path& profile_folder, std::string_view product_version,
                  bool guarded = true);

// Writes `folder`/fonts.conf, which includes the system configuration and our aliases
// ("標楷體" -> AR PL UKai TW, "Microsoft JhengHei" -> Noto Sans CJK TC, "Calibri" -> Carlito),
// and returns its path, to be named by FONTCONFIG_FILE in the office's environment only.
// Throws std::runtime_error on I/O failure.
std::filesystem::path write_font_config(const std::filesystem::path& folder);

// The file URL ("file:///...") of an absolute path, every byte outside the unreserved set
// percent-encoded, so folder names in Chinese survive.
std::string file_url(const std::filesystem::path& absolute_path);

}  // namespace leafpress
