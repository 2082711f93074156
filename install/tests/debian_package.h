// The Debian packages the CTest fixture kestrune_packaged made (cpack -G DEB into
// KESTRUNE_PACKAGE_DIR/deb, each unpacked with dpkg-deb -x into KESTRUNE_PACKAGE_DIR/root), and
// what the package tests read from them. Every function throws std::runtime_error with the
// command's message when a package or a tool fails.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune::install_testing {

// The packages the build makes, by package name.
inline const std::vector<std::string> kPackageNames = {
    "kestrune", "libdocweave1", "libdocweave-dev", "libsealwright1", "libsealwright-dev"};

// The folder the packages were unpacked into together, standing for /.
std::filesystem::path unpacked_root();

// The .deb file of package `name` (<name>_<version>_<architecture>.deb).
std::filesystem::path package_file(const std::string& name);

// The control field `field` of package `name`, without surrounding white space ("" when absent).
std::string control_field(const std::string& name, const std::string& field);

// The control file `file` of package `name` ("shlibs", "triggers", "postinst"...), or "" when the
// package has none.
std::string control_file(const std::string& name, const std::string& file);

// The paths package `name` holds (dpkg-deb -c), as "usr/bin/kestrune-receipt"; folders end in /.
std::vector<std::string> package_paths(const std::string& name);

// The package names of a Depends field: "a, b | c (>= 1)" gives a, b, c.
std::vector<std::string> dependency_names(const std::string& depends);

// `text` without white space at either end.
std::string trimmed(const std::string& text);

}  // namespace kestrune::install_testing
