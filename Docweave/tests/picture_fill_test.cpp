// Pictures of the table pass: fitted into their box, inserted after the cell's text, and a
// failure that prints its line and lets the fill go on. Checked in the saved file.
#include <cmath>
#include <optional>
#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Docweave/tests/fill_fixture.h"
#include "Docweave/wordml/xml_names.h"

namespace docweave::test {
namespace {

namespace xml = wordml::xml;
using Document = Docweave::Document;

// Checks picture sizes at two levels. The first suite hands plain numbers to _fit_picture and
// compares the size it returns. The second queues one placeholder of fill-pictures.docx with a
// picture, runs execute_set while stdout is captured, then reads the size, the runs and the text
// back from the saved and reopened file. Both suites take their cases from tables whose first
// field becomes the test's name.
struct FitCase {
    const char* name;
    double w, h, w_max, h_max;
    double expected_w, expected_h;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FitCase; otherwise a failing case is shown as raw bytes.
void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

class FitPicture : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPicture, GivesTheLargestSizeOfThePicturesProportionsInTheBox) {
    const auto& c = GetParam();
    Document document;
    // Only the proportions of the first pair matter, so pixels and inches may be mixed: 400x300
    // into 4x2 is limited by the height, 2 / 300, which gives 400 * 2 / 300 = 8/3 by 2.
    const auto [w, h] = document._fit_picture(c.w, c.h, c.w_max, c.h_max);
    EXPECT_NEAR(w, c.expected_w, 1e-9);
    EXPECT_NEAR(h, c.expected_h, 1e-9);
}

// The enlarge rows pin that a small picture grows until one side touches the box: 1x2 in 3x3 is
// scaled by 1.5 to 1.5x3. Names may hold only letters, digits and underscores and must differ
// within the suite.
INSTANTIATE_TEST_SUITE_P(Boxes, FitPicture,
                         ::testing::Values(FitCase{"shrink_wide", 400, 300, 4, 2, 8.0 / 3, 2},
                                           FitCase{"enlarge_then_shrink", 2, 1, 4, 4, 4, 2},
                                           FitCase{"already_touching", 3, 1, 3, 2, 3, 1},
                                           FitCase{"shrink_tall", 300, 600, 4, 4, 2, 4},
                                           FitCase{"enlarge_tall", 1, 2, 3, 3, 1.5, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A row expects either inches or a failure line, and the test branches on inches alone, so failure
// is not looked at when inches is set.
struct PictureCase {
    const char* name;
    const char* placeholder;
    const char* file;  // in tests/data; a missing name for the failure case
    std::optional<double> width, height;
    bool fixed_ratio;
    std::optional<std::pair<double, double>> inches;  // nullopt: no picture, a failure line
    const char* failure;                              // text the failure line holds
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.name;
}

class PictureInCell : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureInCell, IsInsertedInItsBoxOrReported) {
    const auto& c = GetParam();
    ScratchFolder folder;
    auto document = open_document(fixture("fill-pictures.docx"));
    // Each row puts in the same text, because the placeholder is gone after the fill and this text
    // is what finds the cell again. The designated initializers must keep the order in which the
    // options are declared.
    document->set(c.placeholder, "照片",
                  {.new_font_size = wordml::Length::pt(12),
                   .image_path = fixture(c.file).string(),
                   .image_height = c.height,
                   .image_width = c.width,
                   .image_fixed_ratio = c.fixed_ratio});
    ::testing::internal::CaptureStdout();
    document->execute_set();
    // Ends the capture, so it has to come right after the fill and before the checks that read the
    // printed text.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    auto filled = save_and_reopen(*document, folder / "filled.docx");

    // Cell (0, 0) is only a starting value; the loops replace it with the cell that holds the new
    // text, and the assertion after them fails if none does.
    wordml::Cell cell = first_table(filled).cell(0, 0);
    for (const auto& row : first_table(filled).rows()) {
        for (const auto& candidate : row.cells()) {
            if (candidate.text() == "照片") {
                cell = candidate;
            }
        }
    }
    // Runs for the failure rows too: a picture that can't be placed must not undo the text.
    ASSERT_EQ(cell.text(), "照片") << "the cell keeps its replaced text";
    const auto extents = xml::descendants(cell.names(), cell.node(), xml::kWp, "extent");
    if (c.inches) {
        EXPECT_EQ(printed, "");
        ASSERT_EQ(extents.size(), 1u);
        // Extents are in EMU, 914400 to the inch, so 8/3 in is 2438400. The tolerance of 1e-5 in
        // is about 9 EMU, enough for rounding to whole units.
        const double cx = std::stod(extents[0].attribute("cx").value());
        const double cy = std::stod(extents[0].attribute("cy").value());
        EXPECT_NEAR(cx / 914400, c.inches->first, 1e-5);
        EXPECT_NEAR(cy / 914400, c.inches->second, 1e-5);
        const auto runs = cell.paragraphs().at(0).runs();
        // Must hold before runs[1] is read below.
        ASSERT_EQ(runs.size(), 2u) << "the text run, then the picture's run";
        EXPECT_TRUE(xml::child(runs[1].names(), runs[1].node(), xml::kW, "drawing"));
    } else {
        EXPECT_THAT(printed, ::testing::StartsWith("execute_set設定照片錯誤 --> "));
        EXPECT_THAT(printed, ::testing::HasSubstr(c.failure));
        EXPECT_TRUE(extents.empty());
    }
}

// With a free ratio, one given side sets the other: 3 in wide makes 3 * 300 / 400 = 2.25 in high.
// With neither side given, the pixels count at 96 to the inch. With a fixed ratio both sides of
// the box are needed, hence the missing_width failure.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureInCell,
    ::testing::Values(PictureCase{"wide_into_4x2", "【圖一】", "pic-400x300.png", 4, 2, true,
                                  std::pair{8.0 / 3, 2.0}, ""},
                      PictureCase{"small_into_4x4", "【圖二】", "pic-2x1.png", 4, 4, true,
                                  std::pair{4.0, 2.0}, ""},
                      PictureCase{"fits_3x2_unchanged", "【圖三】", "pic-3x1.png", 3, 2, true,
                                  std::pair{3.0, 1.0}, ""},
                      PictureCase{"missing_file", "【圖四】", "no-such-picture.png", 4, 2, true,
                                  std::nullopt, "no-such-picture.png"},
                      PictureCase{"missing_width", "【圖五】", "pic-400x300.png", std::nullopt, 2,
                                  true, std::nullopt, "image_width"},
                      PictureCase{"free_ratio_takes_both", "【圖六】", "pic-400x300.png", 5, 1,
                                  false, std::pair{5.0, 1.0}, ""},
                      PictureCase{"free_ratio_width_only", "【圖六】", "pic-400x300.png", 3,
                                  std::nullopt, false, std::pair{3.0, 2.25}, ""},
                      PictureCase{"free_ratio_no_size_at_96_dpi", "【圖六】", "pic-400x300.png",
                                  std::nullopt, std::nullopt, false,
                                  std::pair{400.0 / 96, 300.0 / 96}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace docweave::test
