// A document changed through the layer and saved opens in real LibreOffice: converted to PDF,
// its text is what the layer wrote.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <fstream>
#include <vector>

#include "Docweave/docweave.h"
#include "docx_fixture.h"

namespace {

using namespace docweave::wordml;
using docweave::testing::data_file;
using docweave::testing::ScratchFolder;
using kestrune::testing::pdf_page_count;
using kestrune::testing::pdf_text;
using kestrune::testing::run_program;

// Our own LibreOffice profile, seeded so the office skips its first-start checks.
void seed_profile(const std::filesystem::path& profile) {
    // An output stream does not create missing folders, so the user folder has to exist before the
    // file in it is opened.
    std::filesystem::create_directories(profile / "user");
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the office is started.
    std::ofstream(profile / "user" / "registrymodifications.xcu")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
           "oor:op=\"fuse\"><value>99.0</value></prop></item></oor:items>\n";
}

TEST(LibreOffice, SavedDocumentConvertsToPdfWithItsText) {
    ScratchFolder dir;
    auto document = WordDocument::open(data_file("libreoffice_features.docx"));
    auto body = document.body();
    auto first = body.paragraphs()[0];
    first.set_text("Buyer 王小明");
    // Taken after set_text, so the size and fonts go to the run as it stands once the new text is
    // in.
    auto run = first.runs()[0];
    run.set_size(Length::pt(14));
    run.set_latin_font("Calibri");
    run.set_east_asian_font("標楷體");
    first.set_alignment(ParagraphAlignment::center);

    auto table = body.add_table(2, 3);
    table.cell(0, 0).set_text("Left cell");
    // The merge covers columns 0 to 2 of the second row, and the text goes into the merged cell it
    // returns.
    table.cell(1, 0).merge(table.cell(1, 2)).set_text("Merged across three");
    std::vector<unsigned char> pixels(20 * 10 * 3, 40);
    // Three bytes per pixel make a row of 20 pixels 60 bytes long, the last argument, and the ten
    // rows fill the 600 bytes of the buffer.
    stbi_write_png((dir / "p.png").c_str(), 20, 10, 3, pixels.data(), 60);
    table.cell(0, 1).paragraphs()[0].add_run().add_picture(dir / "p.png", Length::cm(2));
    body.add_page_break();
    body.add_paragraph().add_run("Last page text");
    document.save(dir / "filled.docx");

    seed_profile(dir / "profile");
    // A hung office is stopped after 180 seconds and timeout then returns a non-zero status, so
    // the test fails instead of blocking. The private profile keeps the run apart from an office
    // the user may have open.
    const auto office = run_program({"timeout", "180", "soffice",
                                     "-env:UserInstallation=file://" + (dir / "profile").string(),
                                     "--headless", "--convert-to", "pdf", "--outdir",
                                     (dir / "out").string(), (dir / "filled.docx").string()});
    ASSERT_EQ(office.status, 0) << office.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "out" / "filled.pdf"));
    const std::string text = pdf_text(dir / "out" / "filled.pdf", 0, /*layout=*/true);
    // "Visit the site now" and "After break" are not written by this test: they come from the
    // opened file and must survive the edit.
    for (const char* expected : {"Buyer 王小明", "Left cell", "Merged across three",
                                 "Visit the site now", "After break", "Last page text"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_EQ(pdf_page_count(dir / "out" / "filled.pdf"), 3);
}

}  // namespace
