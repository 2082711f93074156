// The packages as Debian wants them (the fixture kestrune_packaged made and unpacked them):
// lintian finds no error; our private libraries live in their own folder and never reach the
// system's library cache; the public libraries have sonames, shlibs entries and the ldconfig
// trigger and export only their API; every package has its copyright and changelog; the
// commands have manual pages and completions, the program its icons and AppStream description.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "install/tests/command.h"
#include "install/tests/debian_package.h"
#include "kestrune/version.h"

namespace kestrune::install_testing {
namespace {

using kestrune::testing::ProgramResult;
using kestrune::testing::run_program;

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const fs::path kRoot = unpacked_root();
const std::string kLibDir = std::string("usr/") + KESTRUNE_LIBDIR;
const std::string kPrivateLibDir = std::string("usr/") + KESTRUNE_PRIVATE_LIBDIR;
const std::vector<std::string> kPrivateLibraries = {"libGUI", "libPanekit", "libSnagbook",
                                                    "libLeafpress"};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// lintian's E: lines fail the test; its W: lines are printed, to be read with the report.
TEST(DebianPolicy, LintianFindsNoError) {
    std::vector<std::string> command = {"lintian", "--tag-display-limit", "0"};
    for (const std::string& name : kPackageNames) {
        command.push_back(package_file(name).string());
    }
    const ProgramResult lintian = run_program(command);
    std::vector<std::string> errors;
    for (const std::string& line : lines_of(lintian.out)) {
        if (line.starts_with("E: ")) {
            errors.push_back(line);
        } else if (line.starts_with("W: ")) {
            std::cout << "lintian: " << line << "\n";
        }
    }
    EXPECT_THAT(errors, IsEmpty()) << lintian.out << lintian.err;
    // lintian exits 2 when it could not check at all (1 means it found errors).
    EXPECT_NE(lintian.status, 2) << lintian.err;
}

TEST(DebianPolicy, PrivateLibrariesLiveInTheirOwnFolderAndNothingOfOursInUsrLib) {
    for (const std::string& name : kPackageNames) {
        for (const std::string& path : package_paths(name)) {
            // Nothing of ours directly in /usr/lib (where ldconfig would list it).
            EXPECT_FALSE(path.starts_with("usr/lib/") && !path.ends_with("/") &&
                         fs::path(path).parent_path() == "usr/lib")
                << name << ": " << path;
            const std::string file = fs::path(path).filename().string();
            for (const std::string& library : kPrivateLibraries) {
                if (file.starts_with(library + ".so")) {
                    EXPECT_EQ(fs::path(path).parent_path(), kPrivateLibDir) << name << ": " << path;
                }
            }
            // In the public library folder: only the two public libraries and their links.
            if (fs::path(path).parent_path() == kLibDir && file.find(".so") != std::string::npos) {
                EXPECT_TRUE(file.starts_with("libDocweave.so") ||
                            file.starts_with("libSealwright.so"))
                    << name << ": " << path;
            }
        }
    }
}

struct PublicLibrary {
    const char* package;
    const char* soname;
    const char* dev_package;
};

void PrintTo(const PublicLibrary& library, std::ostream* out) {
    *out << library.soname;
}

class PublicLibraryPackage : public ::testing::TestWithParam<PublicLibrary> {};

// The shlibs entry and the trigger dpkg runs ldconfig by, instead of maintainer scripts; the
// library's link name only in the development package.
TEST_P(PublicLibraryPackage, HasShlibsTheLdconfigTriggerAndItsSoname) {
    const PublicLibrary& library = GetParam();
    const std::string soname = library.soname;  // "libDocweave.so.1"
    const std::string name = soname.substr(0, soname.find(".so"));
    const std::string major = soname.substr(soname.rfind('.') + 1);
    EXPECT_EQ(control_file(library.package, "shlibs"), name + " " + major + " " + library.package +
                                                           " (>= " + std::string(project_version) +
                                                           ")\n");
    EXPECT_EQ(control_file(library.package, "triggers"), "activate-noawait ldconfig\n");
    EXPECT_EQ(control_file(library.package, "postinst"), "");
    EXPECT_EQ(control_file(library.package, "postrm"), "");

    const fs::path file = kRoot / kLibDir / soname;
    const ProgramResult dynamic = run_program({"readelf", "-d", file.string()});
    ASSERT_EQ(dynamic.status, 0) << dynamic.err;
    EXPECT_THAT(dynamic.out, HasSubstr("Library soname: [" + soname + "]"));
    EXPECT_THAT(package_paths(library.dev_package), Contains(kLibDir + "/" + name + ".so"));
    EXPECT_THAT(package_paths(library.package), Not(Contains(kLibDir + "/" + name + ".so")));
}

// Only the library's namespace is exported, not the project's shared helpers (kestrune::), the
// converter's (leafpress::) or template code instantiated inside (std::, nlohmann::).
TEST_P(PublicLibraryPackage, ExportsOnlyItsNamespace) {
    const std::string soname = GetParam().soname;
    const std::string space = soname.starts_with("libDocweave") ? "docweave::" : "sealwright::";
    const ProgramResult symbols =
        run_program({"nm", "-D", "--defined-only", "-C", (kRoot / kLibDir / soname).string()});
    ASSERT_EQ(symbols.status, 0) << symbols.err;
    int exported = 0;
    for (const std::string& line : lines_of(symbols.out)) {
        // "0000000000012340 T docweave::Document::Document(...)"
        const std::string symbol = line.size() > 19 ? line.substr(19) : "";
        if (symbol.empty()) {
            continue;
        }
        ++exported;
        EXPECT_TRUE(symbol.starts_with(space) || symbol.starts_with("typeinfo for " + space) ||
                    symbol.starts_with("typeinfo name for " + space) ||
                    symbol.starts_with("vtable for " + space) ||
                    symbol.starts_with("guard variable for " + space))
            << soname << " exports " << symbol;
    }
    EXPECT_GT(exported, 0) << symbols.out;
}

INSTANTIATE_TEST_SUITE_P(
    DebianPolicy, PublicLibraryPackage,
    ::testing::Values(PublicLibrary{"libdocweave1", "libDocweave.so.1", "libdocweave-dev"},
                      PublicLibrary{"libsealwright1", "libSealwright.so.1", "libsealwright-dev"}),
    [](const auto& info) { return std::string(info.param.package); });

// What `ldconfig -p` would list comes from the shlibs files and the library folders: no private
// library may have an entry, whichever package it is in.
TEST(DebianPolicy, NoPrivateLibraryHasAShlibsEntry) {
    for (const std::string& name : kPackageNames) {
        const std::string shlibs = control_file(name, "shlibs");
        for (const std::string& library : kPrivateLibraries) {
            EXPECT_THAT(shlibs, Not(HasSubstr(library))) << name;
        }
    }
}

// The programs find the private libraries through their RUNPATH (relative to their own file),
// and the public ones beside them, from the unpacked tree alone.
TEST(DebianPolicy, ProgramsFindOurLibrariesInTheUnpackedTree) {
    for (const std::string& file :
         {std::string("usr/bin/kestrune-receipt"), std::string("usr/bin/docweave"),
          kPrivateLibDir + "/libGUI.so", std::string("usr/libexec/kestrune/docweave-table.so"),
          std::string("usr/libexec/kestrune/kestrune-receipt-parts.so")}) {
        const ProgramResult ldd = run_program({"ldd", (kRoot / file).string()});
        ASSERT_EQ(ldd.status, 0) << file << ": " << ldd.err;
        EXPECT_THAT(ldd.out, Not(HasSubstr("not found"))) << file << ":\n" << ldd.out;
        // Lines read "\tlibPanekit.so => <root>/usr/bin/../lib/<triplet>/kestrune/libPanekit.so
        // (0x...)".
        for (const std::string& line : lines_of(ldd.out)) {
            const auto arrow = line.find(" => ");
            const auto address = line.rfind(" (");
            if (arrow == std::string::npos || address == std::string::npos || address < arrow) {
                continue;
            }
            const fs::path found = line.substr(arrow + 4, address - arrow - 4);
            for (const std::string& library : kPrivateLibraries) {
                if (found.filename() == library + ".so") {
                    EXPECT_EQ(fs::weakly_canonical(found).parent_path(),
                              fs::weakly_canonical(kRoot / kPrivateLibDir))
                        << file << ": " << line;
                }
            }
        }
    }
}

TEST(DebianPolicy, EveryPackageHasItsCopyrightAndChangelog) {
    for (const std::string& name : kPackageNames) {
        const std::string doc = "usr/share/doc/" + name + "/";
        EXPECT_THAT(package_paths(name), Contains(doc + "copyright"));
        EXPECT_THAT(package_paths(name), Contains(doc + "changelog.gz"));
        const std::string copyright = kestrune::testing::read_file(kRoot / doc / "copyright");
        EXPECT_THAT(copyright, HasSubstr("Format: https://www.debian.org/doc/packaging-manuals/"
                                         "copyright-format/1.0/"));
        EXPECT_THAT(copyright, HasSubstr("License: Apache-2.0"));
        const ProgramResult changelog =
            run_program({"gzip", "-dc", (kRoot / doc / "changelog.gz").string()});
        ASSERT_EQ(changelog.status, 0) << changelog.err;
        EXPECT_THAT(changelog.out, HasSubstr("kestrune (" + std::string(project_version) + ")"));
    }
}

TEST(DebianPolicy, EveryCommandHasAManualPageAndCompletion) {
    for (const char* command : {"kestrune-receipt", "receipt-window", "docweave", "sealwright"}) {
        const fs::path page = kRoot / "usr/share/man/man1" / (std::string(command) + ".1.gz");
        ASSERT_TRUE(fs::is_regular_file(page)) << page;
        const ProgramResult shown = run_program(with_environment(
            {"MANWIDTH=80", "LC_ALL=C.UTF-8"}, {"man", "--warnings", "-l", page.string()}));
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.err, "") << command;  // no troff warnings
        EXPECT_THAT(shown.out, HasSubstr(command));
        const fs::path completion = kRoot / "usr/share/bash-completion/completions" / command;
        ASSERT_TRUE(fs::is_regular_file(completion)) << completion;
        const ProgramResult syntax = run_program({"bash", "-n", completion.string()});
        EXPECT_EQ(syntax.status, 0) << syntax.err;
        EXPECT_THAT(kestrune::testing::read_file(completion),
                    HasSubstr(std::string(" ") + command + "\n"));  // `complete -F ... command`
    }
    // The formats a user writes by hand are described where they look.
    const ProgramResult receipt = run_program(with_environment(
        {"MANWIDTH=200", "LC_ALL=C.UTF-8"},
        {"man", "-l", (kRoot / "usr/share/man/man1/kestrune-receipt.1.gz").string()}));
    EXPECT_THAT(receipt.out, HasSubstr("\"買受人統一編號\""));
    const ProgramResult docweave = run_program(
        with_environment({"MANWIDTH=200", "LC_ALL=C.UTF-8"},
                         {"man", "-l", (kRoot / "usr/share/man/man1/docweave.1.gz").string()}));
    EXPECT_THAT(docweave.out, HasSubstr("\"repeat_row\""));
}

TEST(DebianPolicy, ProgramHasItsIconsAndAValidAppStreamDescription) {
    const fs::path icons = kRoot / "usr/share/icons/hicolor";
    for (const int size : {48, 64, 128, 256}) {
        const fs::path icon = icons / (std::to_string(size) + "x" + std::to_string(size)) /
                              "apps/kestrune-receipt.png";
        const ProgramResult described = run_program({"file", "-b", icon.string()});
        EXPECT_THAT(described.out, HasSubstr("PNG image data, " + std::to_string(size) + " x " +
                                             std::to_string(size)))
            << icon;
    }
    EXPECT_THAT(kestrune::testing::read_file(icons / "scalable/apps/kestrune-receipt.svg"),
                HasSubstr("<svg"));
    const fs::path metainfo =
        kRoot / "usr/share/metainfo/com.example.kestrune_receipt.metainfo.xml";
    ASSERT_TRUE(fs::is_regular_file(metainfo));
    EXPECT_THAT(kestrune::testing::read_file(metainfo),
                HasSubstr("<launchable type=\"desktop-id\">kestrune-receipt.desktop</launchable>"));
    if (fs::exists("/usr/bin/appstreamcli")) {
        const ProgramResult valid =
            run_program({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo.string()});
        EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    }
}

// Developers building against the packages with pkg-config get the language level the headers
// need (g++ 12 defaults to C++17).
TEST(DebianPolicy, PkgConfigFlagsCarryTheLanguageLevel) {
    const ProgramResult flags = run_program(
        with_environment({"PKG_CONFIG_PATH=" + (kRoot / kLibDir / "pkgconfig").string()},
                         {"pkg-config", "--cflags", "docweave", "sealwright"}));
    ASSERT_EQ(flags.status, 0) << flags.err;
    EXPECT_THAT(flags.out, HasSubstr("-std=c++20"));
}

}  // namespace
}  // namespace kestrune::install_testing
