// The installed tree: `cmake --install` into a scratch prefix (the CTest fixture
// kestrune_installed does it once, before these cases), then the layout, the programs run from
// there, and projects outside this tree built against the installed libraries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/testing/saved_seller.h"
#include "install/tests/command.h"

namespace kestrune::install_testing {
namespace {

using kestrune::testing::ProgramResult;
using kestrune::testing::run_program;
using kestrune::testing::ScratchFolder;

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Examines an installed prefix from the outside, as a user or a developer would meet it.
// Table-driven cases check that the listed parts exist and that binaries load the project's
// libraries from the prefix; the remaining cases compare folder listings, run installed programs
// and build a small consumer against the libraries. Most of the work happens in child processes
// started with run_program, whose exit status is asserted before their output is read. The cases
// share the prefix as input and direct their own output to scratch folders, so they do not depend
// on one another's order.
const fs::path kPrefix = KESTRUNE_INSTALLED_PREFIX;

// Selects the check in InstalledPart: a program must be a regular file its owner may execute, a
// file must not be empty, and a folder need only exist, whatever it holds.
enum class Kind { program, file, folder };

struct Part {
    std::string path;  // below the prefix
    Kind kind;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Part's namespace.
// Failure messages then show the path instead of the raw bytes of the struct.
void PrintTo(const Part& part, std::ostream* out) {
    *out << part.path;
}

// Both library folders must be relative to the prefix: joining an absolute path with `kPrefix /`
// would discard the prefix and test some other folder.
const std::string kLibDir = KESTRUNE_LIBDIR;                 // the public libraries
const std::string kPrivateLibDir = KESTRUNE_PRIVATE_LIBDIR;  // ours alone, and the window module

// Entries are built from the two folder strings above, so the table must stay below them: globals
// in one source file are initialised from top to bottom.
const Part kParts[] = {
    {"bin/kestrune-receipt", Kind::program},
    {"bin/receipt-window", Kind::program},
    {"bin/docweave", Kind::program},
    {"bin/sealwright", Kind::program},
    {"libexec/kestrune/leafpress-office", Kind::program},
    {"libexec/kestrune/leafpress-service", Kind::program},
    {"libexec/kestrune/leafpress-package-check.so", Kind::file},
    {"libexec/kestrune/docweave-table.so", Kind::file},
    {"libexec/kestrune/kestrune-receipt-parts.so", Kind::file},
    {kPrivateLibDir + "/libGUI.so", Kind::file},
    {kLibDir + "/libDocweave.so", Kind::file},
    {kLibDir + "/libDocweave.so.1", Kind::file},
    {kLibDir + "/libSealwright.so", Kind::file},
    {kLibDir + "/libSealwright.so.1", Kind::file},
    {kPrivateLibDir + "/libLeafpress.so", Kind::file},
    {kPrivateLibDir + "/libPanekit.so", Kind::file},
    {kPrivateLibDir + "/libSnagbook.so", Kind::file},
    {"share/kestrune-receipt/收據範本.docx", Kind::file},
    {"share/kestrune-receipt/免用統一發票章.png", Kind::file},
    {"share/kestrune-receipt/負責人章.png", Kind::file},
    {"share/kestrune-receipt/README.md", Kind::file},
    {"share/kestrune-receipt/格式範本", Kind::folder},
    {"share/applications/kestrune-receipt.desktop", Kind::file},
    {"share/icons/hicolor/256x256/apps/kestrune-receipt.png", Kind::file},
    {"share/man/man1/kestrune-receipt.1.gz", Kind::file},
    {"include/Docweave/docweave.h", Kind::file},
    {"include/Docweave/wordml/word_document.h", Kind::file},
    {"include/Docweave/package/error.h", Kind::file},
    {"include/Sealwright/sealwright.h", Kind::file},
    {kLibDir + "/cmake/Docweave/DocweaveConfig.cmake", Kind::file},
    {kLibDir + "/cmake/Docweave/DocweaveConfigVersion.cmake", Kind::file},
    {kLibDir + "/cmake/Docweave/DocweaveTargets.cmake", Kind::file},
    {kLibDir + "/cmake/Sealwright/SealwrightConfig.cmake", Kind::file},
    {kLibDir + "/cmake/Sealwright/SealwrightConfigVersion.cmake", Kind::file},
    {kLibDir + "/cmake/Sealwright/SealwrightTargets.cmake", Kind::file},
    {kLibDir + "/pkgconfig/docweave.pc", Kind::file},
    {kLibDir + "/pkgconfig/sealwright.pc", Kind::file},
};

class InstalledPart : public ::testing::TestWithParam<Part> {};

TEST_P(InstalledPart, IsWhereUsersAndDevelopersLook) {
    const fs::path path = kPrefix / GetParam().path;
    switch (GetParam().kind) {
        case Kind::program:
            ASSERT_TRUE(fs::is_regular_file(path)) << path;
            EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none);
            break;
        case Kind::file:
            // Existence is asserted, not merely expected, because file_size throws on a missing
            // path. The check follows symbolic links, so a link such as an unversioned .so passes
            // only when its target exists.
            ASSERT_TRUE(fs::is_regular_file(path)) << path;
            EXPECT_GT(fs::file_size(path), 0u);
            break;
        case Kind::folder:
            EXPECT_TRUE(fs::is_directory(path)) << path;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Layout, InstalledPart, ::testing::ValuesIn(kParts));

// Lists the direct entries of a folder, subfolders included, without descending into them. The set
// makes comparisons independent of the order in which the file system returns names. A missing
// folder throws, which fails the calling test.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The sets must be equal, so an extra program in bin fails just as a missing one does; a new
// user-facing program has to be added here and to kParts.
TEST(InstalledLayout, PathHoldsOnlyTheUsersPrograms) {
    // Tests, benchmarks, drawing programs, the office helper and service stay out of the user's
    // PATH.
    EXPECT_EQ(names_in(kPrefix / "bin"), (std::set<std::string>{"docweave", "kestrune-receipt",
                                                                "receipt-window", "sealwright"}));
}

TEST(InstalledLayout, HasEveryWindowPictureAndNoBuildOnlyLibrary) {
    // Compares names with the source folder, not contents. A picture added to the sources but not
    // installed fails, and so does one left in the prefix after its source was removed.
    EXPECT_EQ(names_in(kPrefix / "share/kestrune-receipt/格式範本"),
              names_in(fs::path(KESTRUNE_SOURCE_DIR) / "model/格式範本"));
    for (const std::string& folder : {kLibDir, kPrivateLibDir}) {
        for (const std::string& name : names_in(kPrefix / folder)) {
            EXPECT_FALSE(name.ends_with(".a")) << name << ": static parts are inside the libraries";
        }
        EXPECT_FALSE(fs::exists(kPrefix / folder / "格式範本"));
    }
}

// The files that load our shared libraries, each of which must find them in the prefix.
class InstalledBinary : public ::testing::TestWithParam<std::string> {};

// Works in two steps: ldd shows what the loader really picks, then readelf shows the search paths
// recorded in the file. A binary that uses none of the named libraries passes the loops without a
// comparison.
TEST_P(InstalledBinary, FindsOurLibrariesBesideItselfNotInTheBuildTree) {
    const fs::path file = kPrefix / GetParam();
    const ProgramResult ldd = run_program({"ldd", file.string()});
    ASSERT_EQ(ldd.status, 0) << ldd.err;
    // ldd can exit with 0 although a library is missing, and says so only in its text, so the
    // status check above is not enough.
    EXPECT_THAT(ldd.out, Not(HasSubstr("not found")));
    // Lines read "\tlibDocweave.so.1 => /prefix/bin/../lib/<triplet>/libDocweave.so.1 (0x...)".
    const fs::path public_libraries = fs::canonical(kPrefix / kLibDir);
    // The folders are resolved because the loader's paths may keep steps such as "bin/..", which
    // differ as text from the same folder written directly.
    const fs::path private_libraries = fs::canonical(kPrefix / kPrivateLibDir);
    std::istringstream lines(ldd.out);
    for (std::string line; std::getline(lines, line);) {
        const auto arrow = line.find(" => ");
        const auto address = line.rfind(" (");
        // Skips lines without a resolved path, such as the kernel's virtual library, which has no
        // arrow, or a "not found" line, which has no address and is already caught above.
        if (arrow == std::string::npos || address == std::string::npos || address < arrow) {
            continue;
        }
        // The 4 is the length of " => ". For "\tlibA.so => /p/libA.so (0x1)" the arrow is at 8 and
        // the address at 22, so 10 characters are taken from position 12: "/p/libA.so".
        const fs::path found = line.substr(arrow + 4, address - arrow - 4);
        for (const char* ours : {"libDocweave", "libSealwright"}) {
            if (line.find(ours) != std::string::npos) {
                // Links are resolved before the parent is taken, so a library counts as lying
                // where its real file is.
                EXPECT_EQ(fs::weakly_canonical(found).parent_path(), public_libraries) << line;
            }
        }
        for (const char* ours : {"libLeafpress", "libPanekit", "libSnagbook"}) {
            if (line.find(ours) != std::string::npos) {
                EXPECT_EQ(fs::weakly_canonical(found).parent_path(), private_libraries) << line;
            }
        }
    }
    // A build folder listed after the installed one would not change what ldd reports, so the
    // recorded paths are searched as well.
    const ProgramResult dynamic = run_program({"readelf", "-d", file.string()});
    ASSERT_EQ(dynamic.status, 0) << dynamic.err;
    EXPECT_THAT(dynamic.out, Not(HasSubstr(KESTRUNE_BUILD_DIR))) << "build-tree RUNPATH left";
}

INSTANTIATE_TEST_SUITE_P(
    Layout, InstalledBinary,
    ::testing::Values("bin/kestrune-receipt", "bin/receipt-window", "bin/docweave",
                      "bin/sealwright", kPrivateLibDir + "/libGUI.so", kLibDir + "/libDocweave.so",
                      kPrivateLibDir + "/libPanekit.so", "libexec/kestrune/docweave-table.so",
                      "libexec/kestrune/kestrune-receipt-parts.so"),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, and must be unique:
        // "bin/receipt-window" becomes "receipt_window". Since only the file name is used, two
        // entries with the same file name in different folders would clash.
        std::string name = fs::path(info.param).filename().string();
        // The cast matters because isalnum is undefined for negative char values.
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(InstalledProgram, IssuesAReceiptWithTheInstalledTemplateAndOfficeHelper) {
    const ScratchFolder home;
    kestrune::testing::write_saved_seller(home / "config");
    // The stream is a temporary, so the request is flushed and closed at the end of this
    // statement, before the program reads it.
    std::ofstream(home / "request.json")
        << R"({"版本": "正式版", "買受人": "王小明", "買受人統一編號": "",
              "品名": ["筆"], "數量": [2], "單件價格": [10],
              "存檔路徑": "C:/Kestrune/免用統一發票收據/", "顯示免用統一發票章": true,
              "顯示負責人章": true, "顯示日期": true, "年": 2025, "月": 1, "日": 4})";
    // A seller set up: the program issues nothing for a seller nobody set.
    fs::create_directories(home / "config/kestrune");
    kestrune::testing::write_file(home / "config/kestrune/receipt-window.ini",
                                  "[seller]\nname=好日子雜貨店\nuniform_number=04595257\n");
    // Home, configuration and the drive C: folder all point into the scratch folder, which keeps
    // the run apart from the settings and receipts of whoever runs the tests.
    const ProgramResult run = run_program(with_environment(
        {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
         "KESTRUNE_DRIVE_C=" + (home / "c").string()},
        {(kPrefix / "bin/kestrune-receipt").string(), "--request",
         (home / "request.json").string()}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The request's "C:/Kestrune/…" is expected below the folder given as KESTRUNE_DRIVE_C.
    const fs::path folder = home / "c/Kestrune/免用統一發票收據";
    // The name joins the padded date (2025, 1, 4 gives 20250104), the running number, 001 in this
    // fresh home, and the buyer.
    const fs::path pdf = folder / "20250104-001-王小明.pdf";
    // Exact equality: standard output may hold nothing but the two paths, the document first and
    // then the PDF.
    EXPECT_EQ(run.out, (folder / "20250104-001-王小明.docx").string() + "\n" + pdf.string() + "\n");
    const std::string text = kestrune::testing::pdf_text(pdf);
    EXPECT_THAT(text, HasSubstr("王小明"));
    // Two pens at 10 each make 20, which the receipt writes in formal numerals as 貳拾.
    EXPECT_THAT(text, HasSubstr("貳拾"));
}

// A fill needs neither the whole-number reader's libraries nor the converter's package check's:
// they load with the table verb's module and on the first conversion, never at start.
TEST(InstalledProgram, DocweaveStartsWithoutTheLibrariesOnlySomeVerbsUse) {
    const ProgramResult run = run_program({"ldd", (kPrefix / "bin/docweave").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // ldd also lists indirect dependencies, so a library pulled in through another one is caught.
    // The names are beginnings: "libicu" matches each of the ICU libraries.
    for (const char* library : {"libgmp", "libicu", "libzip", "libcrypto"}) {
        EXPECT_THAT(run.out, Not(HasSubstr(library))) << run.out;
    }
}

TEST(InstalledProgram, DocweaveTableLoadsItsModuleFromTheInstalledTree) {
    const ScratchFolder home;
    const fs::path out = home / "out.docx";
    // The row count is a full-width digit, so the run also covers reading such digits. Success
    // means exit status 0 and an output file; its contents are not examined.
    const ProgramResult run = run_program(
        {(kPrefix / "bin/docweave").string(), "table",
         (kPrefix / "share/kestrune-receipt/收據範本.docx").string(), "--abstract", "摘要",
         "--papn", "A1", "--title", "標題", "--rows", "５", "--out", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(out));
}

// A project outside this tree, built against the prefix with the given extra flags; the
// sanitized build's libraries need the same sanitizers in the program that loads them.
std::vector<std::string> sanitizer_flags() {
    // Splits at whitespace into one argument per flag; a blank setting gives an empty list, and
    // the consumers are then built without extra flags.
    std::vector<std::string> flags;
    std::istringstream words(KESTRUNE_SANITIZER_FLAGS);
    for (std::string word; words >> word;) {
        flags.push_back(word);
    }
    return flags;
}

// A failed ASSERT leaves only this helper, not the calling test, so callers make it their last
// step.
void expect_consumer_runs(const fs::path& consumer) {
    const fs::path template_file = kPrefix / "share/kestrune-receipt/收據範本.docx";
    const ProgramResult run = run_program({consumer.string(), template_file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The version is spelled out, so a change of the library's version string has to be repeated
    // here.
    EXPECT_THAT(run.out, HasSubstr("docweave v2025_01_04_001\n"));
    EXPECT_THAT(run.out, HasSubstr("\n免用統一發票收據\n"));  // the title paragraph
    // Thirty digits are far beyond a 64-bit integer, so the value survives only if the consumer
    // and library handle it at arbitrary precision.
    EXPECT_THAT(run.out, HasSubstr("sealwright 123456789012345678901234567890\n"));
}

TEST(Consumer, BuildsWithFindPackageAndRuns) {
    const ScratchFolder build;
    std::string flags;
    // CMake takes the flags as one string. It is passed for both compiling and linking below,
    // since sanitizers need their flags at both stages.
    for (const std::string& flag : sanitizer_flags()) {
        flags += flag + " ";
    }
    const std::vector<std::string> configure = {
        KESTRUNE_CMAKE_COMMAND,
        "-S",
        KESTRUNE_CONSUMER_SOURCE,
        "-B",
        build.path().string(),
        "-DCMAKE_BUILD_TYPE=Release",
        "-DCMAKE_CXX_COMPILER=" KESTRUNE_CXX_COMPILER,
        "-DCMAKE_CXX_FLAGS=" + flags,
        "-DCMAKE_EXE_LINKER_FLAGS=" + flags,
        "-DCMAKE_PREFIX_PATH=" + kPrefix.string(),
        // Only the prefix: neither this build's package registry nor the system's copies.
        "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF",
    };
    const ProgramResult configured = run_program(configure);
    ASSERT_EQ(configured.status, 0) << describe(configure) << "\n"
                                    << configured.out << configured.err;
    // A warning leaves CMake's exit status at 0, so both output streams are searched for one.
    EXPECT_THAT(configured.out + configured.err, Not(HasSubstr("CMake Warning")));
    const ProgramResult built =
        run_program({KESTRUNE_CMAKE_COMMAND, "--build", build.path().string()});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    expect_consumer_runs(build / "consumer");
}

TEST(Consumer, BuildsWithPkgConfigAndRuns) {
    // pkg-config searches this folder before its default ones, so the prefix wins over copies
    // installed on the system.
    const std::string pkg_config_path =
        "PKG_CONFIG_PATH=" + (kPrefix / kLibDir / "pkgconfig").string();
    const ProgramResult flags = run_program(with_environment(
        {pkg_config_path}, {"pkg-config", "--cflags", "--libs", "docweave", "sealwright"}));
    ASSERT_EQ(flags.status, 0) << flags.err;
    // The .pc files find the prefix from their own folder, wherever it was installed.
    EXPECT_THAT(flags.out, HasSubstr("-lDocweave"));
    EXPECT_THAT(flags.out, HasSubstr("-lSealwright"));
    // gmpxx was not requested by name: it has to come through the .pc files, or a consumer would
    // need to know about the dependency itself.
    EXPECT_THAT(flags.out, HasSubstr("-lgmpxx"));

    const ScratchFolder build;
    // The language level comes from the .pc file (g++ 12 defaults to C++17).
    EXPECT_THAT(flags.out, HasSubstr("-std=c++20"));
    std::vector<std::string> compile = {KESTRUNE_CXX_COMPILER};
    for (const std::string& flag : sanitizer_flags()) {
        compile.push_back(flag);
    }
    // The source comes before the libraries because a linker working from left to right may drop a
    // library that nothing has needed yet.
    compile.push_back(std::string(KESTRUNE_CONSUMER_SOURCE) + "/consumer.cpp");
    std::istringstream words(flags.out);
    for (std::string word; words >> word;) {
        compile.push_back(word);
    }
    // The -L flags serve only the link step. The run path lets the finished program find the
    // shared libraries when it starts, which CMake arranges by itself in the other consumer test.
    compile.insert(compile.end(), {"-Wl,-rpath," + (kPrefix / kLibDir).string(), "-o",
                                   (build / "consumer").string()});
    const ProgramResult compiled = run_program(compile);
    ASSERT_EQ(compiled.status, 0) << describe(compile) << "\n" << compiled.err;
    expect_consumer_runs(build / "consumer");
}

}  // namespace
}  // namespace kestrune::install_testing
