/*
 * Checks how map_drive_path turns a path with a drive letter into a local one. The drive's root
 * comes from its KESTRUNE_DRIVE_ variable, or from HOME when that is unset, and the rest of the
 * path is normalised below that root. A path that would leave the root is refused with
 * std::invalid_argument, and a path without a drive root is returned unchanged. The fixture sets
 * the environment that the tests share.
 */
#include "common/drive_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kestrune {
namespace {

class DrivePathTest : public testing::Test {
  protected:
    // The environment belongs to the whole process, so it is set again before each test. That is
    // why a test may unset KESTRUNE_DRIVE_C without disturbing the next one.
    void SetUp() override {
        setenv("KESTRUNE_DRIVE_C", "/srv/drive-c", 1);
        unsetenv("KESTRUNE_DRIVE_D");
        setenv("HOME", "/home/operator", 1);
    }
};

TEST_F(DrivePathTest, DriveRootMapsToItsVariable) {
    EXPECT_EQ(map_drive_path("C:/Kestrune/免用統一發票收據/"),
              std::filesystem::path("/srv/drive-c/Kestrune/免用統一發票收據/"));
}

TEST_F(DrivePathTest, BackslashesBecomeSeparators) {
    EXPECT_EQ(map_drive_path("c:\\Kestrune\\免用統一發票收據"),
              std::filesystem::path("/srv/drive-c/Kestrune/免用統一發票收據"));
}

TEST_F(DrivePathTest, DriveWithoutVariableMapsToHome) {
    EXPECT_EQ(map_drive_path("D:/data/a.docx"),
              std::filesystem::path("/home/operator/data/a.docx"));
    unsetenv("KESTRUNE_DRIVE_C");
    EXPECT_EQ(map_drive_path("C:/Kestrune/"), std::filesystem::path("/home/operator/Kestrune/"));
}

TEST_F(DrivePathTest, LocalPathsStayAsTheyAre) {
    EXPECT_EQ(map_drive_path("/tmp/out/a.docx"), std::filesystem::path("/tmp/out/a.docx"));
    EXPECT_EQ(map_drive_path("relative/a.docx"), std::filesystem::path("relative/a.docx"));
    // A drive letter and colon with no separator after them do not count as a drive root.
    EXPECT_EQ(map_drive_path("C:"), std::filesystem::path("C:"));
}

TEST_F(DrivePathTest, DrivePathsAreNormalisedAndStayOnTheirDrive) {
    const struct {
        const char* text;
        const char* mapped;
    } inside[] = {
        {"C:/Kestrune/./免用統一發票收據/", "/srv/drive-c/Kestrune/免用統一發票收據/"},
        {"C:/a/b/../c", "/srv/drive-c/a/c"},
        {"C:\\a\\..\\b", "/srv/drive-c/b"},
        {"C://etc/passwd", "/srv/drive-c/etc/passwd"},  // "C://x" is "C:/x", never "/x"
        {"C:\\\\x", "/srv/drive-c/x"},
    };
    for (const auto& c : inside) {
        EXPECT_EQ(map_drive_path(c.text), std::filesystem::path(c.mapped)) << c.text;
    }
    // In "C:/a/../../x" the first ".." only undoes "a", and the second would step above the root,
    // so the path is refused rather than cut back to "C:/x".
    for (const char* climbing : {"C:/../x", "C:/a/../../x", "c:\\..\\..\\etc", "C:/.."}) {
        try {
            map_drive_path(climbing);
            // Unlike FAIL, this lets the loop go on to the remaining paths.
            ADD_FAILURE() << climbing << " was mapped";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("climbs above the drive"), std::string::npos)
                << error.what();
        }
    }
    // A path the user wrote as a local one is theirs to choose.
    EXPECT_EQ(map_drive_path("/srv/out/../x"), std::filesystem::path("/srv/out/../x"));
}

}  // namespace
}  // namespace kestrune
