/*
 * Answers questions about built .deb packages by running dpkg-deb and parsing what it prints. The
 * lookups by package name first resolve the name to a file through package_file, then run the
 * tool, and turn a non-zero exit status into an exception before its output is used. The text
 * helpers at either end touch no files, and no state is kept between calls, so each lookup starts
 * the tool again.
 */
#include "install/tests/debian_package.h"

#include <sstream>
#include <stdexcept>

#include "common/testing/test_support.h"

namespace kestrune::install_testing {

namespace fs = std::filesystem;
using kestrune::testing::ProgramResult;
using kestrune::testing::run_program;
using kestrune::testing::ScratchFolder;

// Not a path object: other files' globals call these functions before this file's are made.
constexpr const char* kPackageDir = KESTRUNE_PACKAGE_DIR;

fs::path unpacked_root() {
    return fs::path(kPackageDir) / "root";
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n");
    const auto last = text.find_last_not_of(" \t\n");
    // An all-blank text must be caught here, because substr throws std::out_of_range when it
    // starts at npos. For " 1.0\n", first is 1 and last is 3, so three characters are kept.
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

fs::path package_file(const std::string& name) {
    const fs::path folder = fs::path(kPackageDir) / "deb";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        // The underscore ends the package name, so "libdocweave1" cannot match a file of
        // "libdocweave1-dev".
        if (file.starts_with(name + "_") && file.ends_with(".deb")) {
            return entry.path();
        }
    }
    throw std::runtime_error("no package " + name + " in " + folder.string());
}

std::string control_field(const std::string& name, const std::string& field) {
    const ProgramResult result =
        run_program({"dpkg-deb", "-f", package_file(name).string(), field});
    if (result.status != 0) {
        throw std::runtime_error("dpkg-deb -f " + name + " " + field + ": " + result.err);
    }
    return trimmed(result.out);
}

std::string control_file(const std::string& name, const std::string& file) {
    const ScratchFolder control;
    const ProgramResult result =
        run_program({"dpkg-deb", "-e", package_file(name).string(), control.path().string()});
    if (result.status != 0) {
        throw std::runtime_error("dpkg-deb -e " + name + ": " + result.err);
    }
    // The content keeps its final newline, unlike a control_field value, and callers compare it
    // that way. An empty file and an absent one both give "".
    return fs::exists(control / file) ? kestrune::testing::read_file(control / file) : "";
}

std::vector<std::string> package_paths(const std::string& name) {
    const ProgramResult result = run_program({"dpkg-deb", "-c", package_file(name).string()});
    if (result.status != 0) {
        throw std::runtime_error("dpkg-deb -c " + name + ": " + result.err);
    }
    // Lines read "-rw-r--r-- root/root 1234 2026-12-18 11:00 ./usr/bin/x" (links add " -> y").
    std::vector<std::string> paths;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(" ./");
        if (at == std::string::npos) {
            continue;
        }
        std::string path = line.substr(at + 3);
        if (const auto arrow = path.find(" -> "); arrow != std::string::npos) {
            path.erase(arrow);
        }
        // The archive's own root entry is "./", which leaves nothing after the prefix.
        if (!path.empty()) {
            paths.push_back(path);
        }
    }
    return paths;
}

std::vector<std::string> dependency_names(const std::string& depends) {
    std::vector<std::string> names;
    std::string name;
    bool in_version = false;
    // The added comma flushes the last name. In "a, b | c (>= 1)" the comma stores a, the bar
    // stores b, the bracketed version is skipped, and the added comma stores c.
    for (const char c : depends + ",") {
        if (c == '(') {
            in_version = true;
        } else if (c == ')') {
            in_version = false;
        } else if (!in_version && (c == ',' || c == '|')) {
            // An empty field or a doubled comma yields no name.
            if (!trimmed(name).empty()) {
                names.push_back(trimmed(name));
            }
            name.clear();
        } else if (!in_version) {
            name += c;
        }
    }
    return names;
}

}  // namespace kestrune::install_testing
