/*
 * Derives the paths of the modules and resources from the program file's own folder, so the whole
 * tree can be moved together.
 */
#include "host/platform/install_layout.h"

#include "kestrune/install_dirs.h"

namespace kestrune::receipt {

std::filesystem::path program_file() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

std::filesystem::path window_module_path(const std::filesystem::path& program_file) {
    // lexically_normal works on the text alone, without looking at the disk: /opt/k/bin/../share
    // becomes /opt/k/share.
    return (program_file.parent_path() / install_dirs::bin_to_private_lib / "libGUI.so")
        .lexically_normal();
}

std::filesystem::path parts_module_path(const std::filesystem::path& program_file) {
    return (program_file.parent_path() / install_dirs::bin_to_helper / "kestrune-receipt-parts.so")
        .lexically_normal();
}

std::filesystem::path resource_folder(const std::filesystem::path& program_file) {
    return (program_file.parent_path() / install_dirs::bin_to_data).lexically_normal();
}

}  // namespace kestrune::receipt
