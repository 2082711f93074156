// The office's surroundings: profile slots, the seeded registry, the font configuration.
#include "office_setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>

#include "test_support.h"

namespace leafpress {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testing::output_of;
using testing::read_file;
using testing::ScratchFolder;

size_t count(const std::string& text, const std::string& what) {
    size_t found = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++found;
    }
    return found;
}

TEST(ProfileSlotTest, ConcurrentHoldersGetTheirOwnSlotAndAFreedSlotIsReused) {
    ScratchFolder folder;
    const fs::path root = folder.path() / "profiles";
    fs::path first_folder;
    {
        const ProfileSlot first = ProfileSlot::acquire(root);
        const ProfileSlot second = ProfileSlot::acquire(root);
        first_folder = first.folder();
        EXPECT_NE(first.folder(), second.folder());
        EXPECT_TRUE(fs::is_directory(first.folder()));
        EXPECT_TRUE(fs::is_directory(second.folder()));
    }
    EXPECT_EQ(ProfileSlot::acquire(root).folder(), first_folder);
}

TEST(SeedProfileTest, NewProfileGetsTheVersionAndQuietSettings) {
    ScratchFolder folder;
    seed_profile(folder.path(), "7.4");

    const std::string registry = read_file(folder.path() / "user" / "registrymodifications.xcu");
    EXPECT_THAT(registry, HasSubstr("<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
                                    "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>7.4"
                                    "</value></prop></item>"));
    EXPECT_THAT(registry, HasSubstr("/org.openoffice.Office.Recovery/AutoSave\"><prop "
                                    "oor:name=\"Enabled\" oor:op=\"fuse\"><value>false"));
    EXPECT_TRUE(registry.starts_with("<?xml"));
    EXPECT_TRUE(registry.ends_with("</oor:items>\n"));
}

TEST(SeedProfileTest, TheOfficeFetchesNoLinkAndRunsNoMacroUnlessADiagnosisSaysSo) {
    const std::string scripting =
        "<item oor:path=\"/org.openoffice.Office.Common/Security/"
        "Scripting\"><prop oor:name=\"";
    const struct {
        bool guarded;
        const char* block_links;
        const char* disable_macros;
    } cases[] = {{true, "true", "true"}, {false, "false", "false"}};
    for (const auto& seeding : cases) {
        ScratchFolder folder;
        seed_profile(folder.path(), "7.4", seeding.guarded);
        const std::string registry =
            read_file(folder.path() / "user" / "registrymodifications.xcu");
        EXPECT_THAT(registry,
                    HasSubstr(scripting + "BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>" +
                              seeding.block_links + "</value>"));
        EXPECT_THAT(registry,
                    HasSubstr(scripting + "DisableMacrosExecution\" oor:op=\"fuse\"><value>" +
                              seeding.disable_macros + "</value>"));
        EXPECT_THAT(registry, HasSubstr("oor:name=\"CrashReport\" oor:op=\"fuse\"><value>false"));
        // Seeding again (the other way) leaves one value of each.
        seed_profile(folder.path(), "7.4", !seeding.guarded);
        EXPECT_EQ(count(read_file(folder.path() / "user" / "registrymodifications.xcu"),
                        "BlockUntrustedRefererLinks"),
                  1u);
    }
}

TEST(SeedProfileTest, KeepsTheOfficesOwnSettingsAndReplacesAnOlderVersion) {
    ScratchFolder folder;
    fs::create_directories(folder.path() / "user");
    const std::string office_setting =
        "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
        "oor:op=\"fuse\"><value>false</value></prop></item>";
    std::ofstream(folder.path() / "user" / "registrymodifications.xcu")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
           "xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
        << office_setting << "\n"
        << "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
           "oor:op=\"fuse\"><value>7.3</value></prop></item>\n</oor:items>\n";

    seed_profile(folder.path(), "7.4");
    const std::string once = read_file(folder.path() / "user" / "registrymodifications.xcu");
    seed_profile(folder.path(), "7.4");
    const std::string twice = read_file(folder.path() / "user" / "registrymodifications.xcu");

    EXPECT_THAT(once, HasSubstr(office_setting));
    EXPECT_EQ(count(once, "ooSetupLastVersion"), 1u);
    EXPECT_THAT(once, AllOf(HasSubstr("<value>7.4</value>"), Not(HasSubstr("7.3"))));
    EXPECT_EQ(once, twice);
}

TEST(SeedProfileTest, ACutShortRegistryIsStartedAfresh) {
    ScratchFolder folder;
    fs::create_directories(folder.path() / "user");
    std::ofstream(folder.path() / "user" / "registrymodifications.xcu")
        << "<?xml version=\"1.0\"?>\n<oor:it";

    seed_profile(folder.path(), "7.4");

    const std::string registry = read_file(folder.path() / "user" / "registrymodifications.xcu");
    EXPECT_THAT(registry, HasSubstr("ooSetupLastVersion"));
    EXPECT_TRUE(registry.ends_with("</oor:items>\n"));
}

TEST(OfficeVersionTest, ReadsTheInstalledOfficesVersion) {
    EXPECT_THAT(office_product_version("/usr/lib/libreoffice/program"),
                MatchesRegex("[0-9]+\\.[0-9]+"));
    EXPECT_EQ(office_product_version("/nonexistent/program"), "");
}

// The family fontconfig picks for a pattern under the written configuration; the language is
// there to show the alias wins over it.
struct FontCase {
    const char* pattern;
    const char* family;
};

void PrintTo(const FontCase& font, std::ostream* out) {
    *out << font.pattern;
}

class FontConfigTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontConfigTest, AliasPicksTheFreeFace) {
    ScratchFolder folder;
    const fs::path config = write_font_config(folder.path() / "fonts");

    const std::string family = output_of({"env", "FONTCONFIG_FILE=" + config.string(), "fc-match",
                                          "-f", "%{family[0]}", GetParam().pattern});

    EXPECT_EQ(family, GetParam().family);
}

INSTANTIATE_TEST_SUITE_P(
    WindowsFonts, FontConfigTest,
    ::testing::Values(FontCase{"標楷體:lang=zh-cn", "AR PL UKai TW"},
                      FontCase{"標楷體:lang=zh-tw", "AR PL UKai TW"},
                      FontCase{"Microsoft JhengHei:lang=ja", "Noto Sans CJK TC"},
                      FontCase{"Microsoft JhengHei:lang=zh-cn", "Noto Sans CJK TC"},
                      FontCase{"Calibri", "Carlito"}, FontCase{"Calibri:lang=zh-tw", "Carlito"}));

TEST(FileUrlTest, PercentEncodesEverythingButUnreservedBytes) {
    EXPECT_EQ(file_url("/tmp/收據 #1/a_b-c.~.pdf"),
              "file:///tmp/%E6%94%B6%E6%93%9A%20%231/a_b-c.~.pdf");
}

}  // namespace
}  // namespace leafpress
