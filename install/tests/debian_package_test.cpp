// The Debian package: made with cpack -G DEB and unpacked with dpkg -x into a scratch root by
// the CTest fixture kestrune_packaged, once before these cases. Checks its control fields, that
// every dependency is a real Debian package, the layout below /usr, and the menu entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "install/tests/command.h"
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

const fs::path kPackageDir = KESTRUNE_PACKAGE_DIR;
const fs::path kRoot = kPackageDir / "root";

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \n");
    const auto last = text.find_last_not_of(" \n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

fs::path package_file() {
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(kPackageDir / "deb")) {
        if (entry.path().extension() == ".deb") {
            packages.push_back(entry.path());
        }
    }
    if (packages.size() != 1) {
        throw std::runtime_error("expected one .deb in " + (kPackageDir / "deb").string());
    }
    return packages.front();
}

std::string control_field(const std::string& field) {
    const ProgramResult result = run_program({"dpkg-deb", "-f", package_file().string(), field});
    if (result.status != 0) {
        throw std::runtime_error("dpkg-deb -f " + field + ": " + result.err);
    }
    return trimmed(result.out);
}

// The package names of a Depends field: "a, b | c (>= 1)" gives a, b, c.
std::vector<std::string> dependency_names(const std::string& depends) {
    std::vector<std::string> names;
    std::string name;
    bool in_version = false;
    for (const char c : depends + ",") {
        if (c == '(') {
            in_version = true;
        } else if (c == ')') {
            in_version = false;
        } else if (!in_version && (c == ',' || c == '|')) {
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

TEST(DebianPackage, CarriesTheProjectVersionInItsNameAndControl) {
    const ProgramResult architecture = run_program({"dpkg", "--print-architecture"});
    ASSERT_EQ(architecture.status, 0);
    EXPECT_EQ(package_file().filename().string(), "kestrune_" + std::string(project_version) + "_" +
                                                      trimmed(architecture.out) + ".deb");
    EXPECT_EQ(control_field("Package"), "kestrune");
    EXPECT_EQ(control_field("Version"), project_version);
    EXPECT_EQ(control_field("Architecture"), trimmed(architecture.out));
    EXPECT_THAT(control_field("Maintainer"), HasSubstr("<"));
    EXPECT_THAT(control_field("Description"), HasSubstr("kestrune-receipt"));
}

// What the program needs at run time, linked or not: the office for PDFs, the fonts for the
// documents and the window, the toolkit and the libraries behind the engine.
class Dependency : public ::testing::TestWithParam<std::string> {};

TEST_P(Dependency, IsNamedInDepends) {
    EXPECT_THAT(dependency_names(control_field("Depends")), Contains(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(DebianPackage, Dependency,
                         ::testing::Values("libqt6widgets6", "libqt6dbus6", "libgmp10",
                                           "libgmpxx4ldbl", "libicu72", "libzip4", "libpugixml1v5",
                                           "libssl3", "libdeflate0", "libspdlog1.10",
                                           "libsimdjson14", "libcups2", "libseccomp2", "libqpdf29",
                                           "libxlsxwriter4", "libarchive13",
                                           "libreoffice-writer-nogui", "fonts-noto-cjk",
                                           "fonts-arphic-ukai", "fonts-crosextra-carlito"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(DebianPackage, DependsOnlyOnPackagesDebianKnows) {
    for (const char* field : {"Depends", "Recommends", "Suggests"}) {
        const std::vector<std::string> names = dependency_names(control_field(field));
        ASSERT_THAT(names, Not(SizeIs(0))) << field;
        for (const std::string& name : names) {
            const ProgramResult known =
                run_program({"apt-cache", "show", "--no-all-versions", name});
            EXPECT_EQ(known.status, 0)
                << field << ": no Debian package is called \"" << name << "\"";
        }
    }
}

// Typing Chinese needs an input-method framework with a Qt 6 module: fcitx5's frontend is
// recommended, a Zhuyin engine for fcitx5 or ibus and im-config (to choose one) suggested.
TEST(DebianPackage, RecommendsTheQt6InputMethodModule) {
    EXPECT_THAT(dependency_names(control_field("Recommends")), Contains("fcitx5-frontend-qt6"));
    const std::string suggests = control_field("Suggests");
    EXPECT_THAT(suggests, HasSubstr("fcitx5-chewing | ibus-chewing"));
    EXPECT_THAT(dependency_names(suggests), Contains("im-config"));
}

struct PackagedPart {
    const char* path;  // below the root dpkg -x unpacked into
};

void PrintTo(const PackagedPart& part, std::ostream* out) {
    *out << part.path;
}

class PackagedLayout : public ::testing::TestWithParam<PackagedPart> {};

TEST_P(PackagedLayout, LandsBelowUsr) {
    EXPECT_TRUE(fs::is_regular_file(kRoot / GetParam().path)) << kRoot / GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    DebianPackage, PackagedLayout,
    ::testing::Values(PackagedPart{"usr/bin/kestrune-receipt"}, PackagedPart{"usr/bin/docweave"},
                      PackagedPart{"usr/bin/sealwright"}, PackagedPart{"usr/bin/receipt-window"},
                      PackagedPart{"usr/libexec/kestrune/leafpress-office"},
                      PackagedPart{"usr/libexec/kestrune/leafpress-service"},
                      PackagedPart{"usr/libexec/kestrune/leafpress-package-check.so"},
                      PackagedPart{"usr/libexec/kestrune/docweave-table.so"},
                      PackagedPart{"usr/lib/libGUI.so"}, PackagedPart{"usr/lib/libDocweave.so.1"},
                      PackagedPart{"usr/lib/libSealwright.so.1"},
                      PackagedPart{"usr/share/kestrune-receipt/收據範本.docx"},
                      PackagedPart{"usr/share/kestrune-receipt/格式範本/logo.png"},
                      PackagedPart{"usr/share/applications/kestrune-receipt.desktop"},
                      PackagedPart{"usr/share/icons/hicolor/256x256/apps/kestrune-receipt.png"},
                      PackagedPart{"usr/include/Docweave/docweave.h"},
                      PackagedPart{"usr/include/Sealwright/sealwright.h"},
                      PackagedPart{"usr/lib/cmake/Docweave/DocweaveConfig.cmake"},
                      PackagedPart{"usr/lib/pkgconfig/sealwright.pc"}));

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
    const fs::path module = kRoot / "usr/lib/libGUI.so";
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
    EXPECT_FALSE(maps_file(started.pid(), kRoot / "usr/lib/libGUI.so"));
    EXPECT_TRUE(maps_file(started.pid(), kRoot / "usr/lib/libPanekit.so"));  // the dialog's look
}

}  // namespace
}  // namespace kestrune::install_testing
