// Loading a part of a program only when it is first needed: a module (shared object) whose
// libraries a process that never uses it should not load at start (libzip for Leafpress's
// package check, GMP and ICU for the docweave tool's table verb).
#pragma once

#include <filesystem>

namespace kestrune {

// The address of the entry `symbol` of the module `file`, which is loaded for the life of the
// process (loading it again is cheap: the loader keeps one copy). Throws std::runtime_error naming
// the file and the loader's reason when it cannot be loaded or lacks `symbol`.
// Thread rule: any thread.
void* module_entry(const std::filesystem::path& file, const char* symbol);

}  // namespace kestrune
