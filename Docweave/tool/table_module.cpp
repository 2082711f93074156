// docweave table, loaded from its module when the verb runs (verbs.h).
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Docweave/tool/verbs.h"
#include "common/loadable_module.h"
#include "kestrune/install_dirs.h"

namespace docweave::tool {

namespace {

std::filesystem::path table_module() {
    std::error_code error;
    // The link names the running program's file, so the module is found relative to it whatever
    // the current folder is.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw std::runtime_error("cannot find the program's own file: " + error.message());
    }
    return (program.parent_path() / kestrune::install_dirs::bin_to_helper / "docweave-table.so")
        .lexically_normal();
}

}  // namespace

int run_table(VerbArguments arguments) {
    // Being static, the entry is looked up on the first call and kept; a lookup that throws is
    // tried again next time. The cast is unchecked, so the module's function must match the
    // declaration.
    static const auto table = reinterpret_cast<decltype(&docweave_table_verb)>(
        kestrune::module_entry(table_module(), "docweave_table_verb"));
    return table(arguments.data(), arguments.size());
}

}  // namespace docweave::tool
