#include "common/drive_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrune {
namespace {

class DrivePathTest : public testing::Test {
  protected:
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
    EXPECT_EQ(map_drive_path("C:"), std::filesystem::path("C:"));
}

}  // namespace
}  // namespace kestrune
