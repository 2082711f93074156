// The Debian packages: made with cpack -G DEB and unpacked with dpkg-deb -x into a scratch root
// by the CTest fixture kestrune_packaged, once before these cases. Checks their control fields,
// that every dependency is a real Debian package, the layout below /usr, and the menu entry; the
// Debian policy checks (lintian, private libraries, shlibs) are in debian_policy_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "install/tests/command.h"
#include "install/tests/debian_package.h"
#include "kestrune/version.h"

namespace kestrune::install_testing {
namespace {

using kestrune::testing::ProgramResult;
using kestrune::testing::run_program;
using kestrune::testing::ScratchFolder;

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

const fs::path kRoot = unpacked_root();
const std::string kLibDir = KESTRUNE_LIBDIR;                 // usr/<this>: public libraries
const std::string kPrivateLibDir = KESTRUNE_PRIVATE_LIBDIR;  // usr/<this>: private ones

std::string architecture() {
    const ProgramResult result = run_program({"dpkg", "--print-architecture"});
    if (result.status != 0) {
        throw std::runtime_error("dpkg --print-architecture: " + result.err);
    }
    return trimmed(result.out);
}

TEST(DebianPackage, EachCarriesTheProjectVersionInItsNameAndControl) {
    for (const std::string& name : kPackageNames) {
        EXPECT_EQ(package_file(name).filename().string(),
                  name + "_" + std::string(project_version) + "_" + architecture() + ".deb");
        EXPECT_EQ(control_field(name, "Package"), name);
        EXPECT_EQ(control_field(name, "Version"), project_version);
        EXPECT_EQ(control_field(name, "Architecture"), architecture());
        EXPECT_EQ(control_field(name, "Source"), "kestrune") << name;
        EXPECT_THAT(control_field(name, "Maintainer"), HasSubstr("<")) << name;
    }
    EXPECT_THAT(control_field("kestrune", "Description"), HasSubstr("kestrune-receipt"));
}

TEST(DebianPackage, MakesTheProgramsPackageTheLibrariesAndTheirDevelopmentPackages) {
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(kRoot.parent_path() / "deb")) {
        if (entry.path().extension() == ".deb") {
            made.push_back(entry.path().filename().string().substr(
                0, entry.path().filename().string().find('_')));
        }
    }
    EXPECT_THAT(made, ::testing::UnorderedElementsAreArray(kPackageNames));
}

// The program's package needs exactly the libraries it was built with; the development
// packages need their library and what their headers include.
TEST(DebianPackage, PackagesDependOnEachOtherAtTheExactVersion) {
    const std::string exact = " (= " + std::string(project_version) + ")";
    const std::string program = control_field("kestrune", "Depends");
    EXPECT_THAT(program, HasSubstr("libdocweave1" + exact));
    EXPECT_THAT(program, HasSubstr("libsealwright1" + exact));
    const std::string docweave_dev = control_field("libdocweave-dev", "Depends");
    EXPECT_THAT(docweave_dev, HasSubstr("libdocweave1" + exact));
    EXPECT_THAT(dependency_names(docweave_dev), Contains("libpugixml-dev"));  // <pugixml.hpp>
    const std::string sealwright_dev = control_field("libsealwright-dev", "Depends");
    EXPECT_THAT(sealwright_dev, HasSubstr("libsealwright1" + exact));
    EXPECT_THAT(dependency_names(sealwright_dev), Contains("libgmp-dev"));  // <gmpxx.h>
    EXPECT_EQ(control_field("libdocweave1", "Section"), "libs");
    EXPECT_EQ(control_field("libdocweave-dev", "Section"), "libdevel");
}

// What the program needs at run time, linked or not: the office for PDFs, the fonts for the
// documents and the window, the toolkit and the libraries behind the engine; named by the
// program's package or by a library package it depends on.
std::vector<std::string> program_dependency_names() {
    std::vector<std::string> names;
    for (const char* name : {"kestrune", "libdocweave1", "libsealwright1"}) {
        for (const std::string& dependency : dependency_names(control_field(name, "Depends"))) {
            names.push_back(dependency);
        }
    }
    return names;
}

class Dependency : public ::testing::TestWithParam<std::string> {};

TEST_P(Dependency, IsNamedInDepends) {
    EXPECT_THAT(program_dependency_names(), Contains(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    DebianPackage, Dependency,
    ::testing::Values("libqt6widgets6", "libqt6dbus6", "libgmp10", "libgmpxx4ldbl", "libicu72",
                      "libzip4", "libpugixml1v5", "libssl3", "libdeflate0", "libspdlog1.10-fmt9",
                      "libsimdjson14", "libcups2", "libseccomp2", "libqpdf29", "libxlsxwriter4",
                      "libarchive13", "libreoffice-writer-nogui", "fonts-noto-cjk",
                      "fonts-arphic-ukai", "fonts-crosextra-carlito", "xdg-utils"),
    [](const auto& info) {
        std::string name = info.param;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(DebianPackage, DependsOnlyOnPackagesDebianKnows) {
    for (const std::string& package : kPackageNames) {
        for (const char* field : {"Depends", "Recommends", "Suggests"}) {
            for (const std::string& name : dependency_names(control_field(package, field))) {
                if (std::find(kPackageNames.begin(), kPackageNames.end(), name) !=
                    kPackageNames.end()) {
                    continue;  // one of ours
                }
                const ProgramResult known =
                    run_program({"apt-cache", "show", "--no-all-versions", name});
                EXPECT_EQ(known.status, 0) << package << " " << field
                                           << ": no Debian package is called \"" << name << "\"";
            }
        }
    }
}

// Typing Chinese needs an input-method framework with a Qt 6 module: fcitx5's frontend is
// recommended, a Zhuyin engine for fcitx5 or ibus and im-config (to choose one) suggested.
TEST(DebianPackage, RecommendsTheQt6InputMethodModule) {
    EXPECT_THAT(dependency_names(control_field("kestrune", "Recommends")),
                Contains("fcitx5-frontend-qt6"));
    const std::string suggests = control_field("kestrune", "Suggests");
    EXPECT_THAT(suggests, HasSubstr("fcitx5-chewing | ibus-chewing"));
    EXPECT_THAT(dependency_names(suggests), Contains("im-config"));
}

class PackagedLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(PackagedLayout, LandsBelowUsr) {
    EXPECT_TRUE(fs::is_regular_file(kRoot / GetParam())) << kRoot / GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    DebianPackage, PackagedLayout,
    ::testing::Values(
        "usr/bin/kestrune-receipt", "usr/bin/docweave", "usr/bin/sealwright",
        "usr/bin/receipt-window", "usr/libexec/kestrune/leafpress-office",
        "usr/libexec/kestrune/leafpress-service", "usr/libexec/kestrune/leafpress-package-check.so",
        "usr/libexec/kestrune/docweave-table.so", "usr/libexec/kestrune/kestrune-receipt-parts.so",
        "usr/" + kPrivateLibDir + "/libGUI.so", "usr/" + kPrivateLibDir + "/libPanekit.so",
        "usr/" + kPrivateLibDir + "/libSnagbook.so", "usr/" + kPrivateLibDir + "/libLeafpress.so",
        "usr/" + kLibDir + "/libDocweave.so.1", "usr/" + kLibDir + "/libSealwright.so.1",
        "usr/share/kestrune-receipt/收據範本.docx", "usr/share/kestrune-receipt/格式範本/logo.png",
        "usr/share/applications/kestrune-receipt.desktop",
        "usr/share/icons/hicolor/256x256/apps/kestrune-receipt.png",
        "usr/include/Docweave/docweave.h", "usr/include/Sealwright/sealwright.h",
        "usr/" + kLibDir + "/cmake/Docweave/DocweaveConfig.cmake",
        "usr/" + kLibDir + "/pkgconfig/sealwright.pc"));

// The value of `key` in the group `group` of a desktop file.
std::string desktop_value(const fs::path& file, const std::string& key,
                          const std::string& group = "Desktop Entry") {
    std::istringstream lines(kestrune::testing::read_file(file));
    bool in_group = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[")) {
            in_group = line == "[" + group + "]";
        } else if (in_group && line.starts_with(key + "=")) {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

const fs::path kDesktopFile = kRoot / "usr/share/applications/kestrune-receipt.desktop";

TEST(MenuEntry, IsAValidDesktopEntryUnderTheProgramsChineseName) {
    const ProgramResult valid = run_program({"desktop-file-validate", kDesktopFile.string()});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out, "");  // no warnings either
    // The name the window carries in its title and header.
    EXPECT_EQ(desktop_value(kDesktopFile, "Name"), "免用統一發票收據軟體");
    EXPECT_EQ(desktop_value(kDesktopFile, "Type"), "Application");
    const std::string icon = desktop_value(kDesktopFile, "Icon");
    EXPECT_TRUE(
        fs::is_regular_file(kRoot / "usr/share/icons/hicolor/256x256/apps" / (icon + ".png")))
        << "icon \"" << icon << "\" is not in the hicolor theme";
    // The menu also offers 賣方設定 (tested below) and the receipt book.
    EXPECT_EQ(desktop_value(kDesktopFile, "Actions"), "settings;book;");
    EXPECT_EQ(desktop_value(kDesktopFile, "Name", "Desktop Action book"), "收據簿");
    EXPECT_EQ(desktop_value(kDesktopFile, "Exec", "Desktop Action book"),
              "kestrune-receipt --book");
}

bool maps_file(int pid, const fs::path& file) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream text;
    text << maps.rdbuf();
    return text.str().find(file.string()) != std::string::npos;
}

TEST(MenuEntry, CommandStartsTheProgramWithItsWindow) {
    // The menu runs Exec from PATH; with the package unpacked below kRoot, that is usr/bin.
    const std::string exec = desktop_value(kDesktopFile, "Exec");
    ASSERT_EQ(exec.find_first_of(" /%"), std::string::npos) << "Exec=" << exec;
    const fs::path program = kRoot / "usr/bin" / exec;
    ASSERT_TRUE(fs::is_regular_file(program)) << program;

    const ScratchFolder home;
    // A seller set up, so the window opens at once (a first start shows 賣方設定 first).
    fs::create_directories(home / "config/kestrune");
    kestrune::testing::write_file(home / "config/kestrune/receipt-window.ini",
                                  "[seller]\nname=好日子雜貨店\n");
    RunningCommand started(
        with_environment({"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path().string(),
                          "XDG_CONFIG_HOME=" + (home / "config").string(),
                          "KESTRUNE_LOG_DIR=" + (home / "log").string(),
                          "KESTRUNE_DRIVE_C=" + (home / "c").string()},
                         {program.string()}));
    // The program has started its window once the window module from the package is loaded;
    // it keeps running until the window is closed. The bound only stops a broken start from
    // waiting forever.
    const fs::path module = kRoot / "usr" / kPrivateLibDir / "libGUI.so";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (started.running() && !maps_file(started.pid(), module) &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(started.running()) << "the program ended at start: " << started.err();
    EXPECT_TRUE(maps_file(started.pid(), module)) << started.err();
}

// The menu entry's action 賣方設定 runs the program with --settings: the dialog alone, which
// stays open until the operator (here a stop signal) closes it, without the receipt window.
TEST(MenuEntry, ActionSettingsOpensTheSellerSettingsAlone) {
    const std::string group = "Desktop Action settings";
    EXPECT_EQ(desktop_value(kDesktopFile, "Name", group), "賣方設定");
    const std::string exec = desktop_value(kDesktopFile, "Exec", group);
    ASSERT_EQ(exec, "kestrune-receipt --settings");
    const fs::path program = kRoot / "usr/bin/kestrune-receipt";

    const ScratchFolder home;
    RunningCommand started(
        with_environment({"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path().string(),
                          "XDG_CONFIG_HOME=" + (home / "config").string(),
                          "KESTRUNE_LOG_DIR=" + (home / "log").string(),
                          "KESTRUNE_DRIVE_C=" + (home / "c").string()},
                         {program.string(), "--settings"}));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(started.running()) << "the dialog did not stay open: " << started.err();
    EXPECT_FALSE(maps_file(started.pid(), kRoot / "usr" / kPrivateLibDir / "libGUI.so"));
    // the dialog's look
    EXPECT_TRUE(maps_file(started.pid(), kRoot / "usr" / kPrivateLibDir / "libPanekit.so"));
}

}  // namespace
}  // namespace kestrune::install_testing
