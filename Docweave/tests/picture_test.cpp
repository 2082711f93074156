// Pictures: pixel sizes with stb_image, and inline drawings with their media part,
// relationship and content type.
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <fstream>
#include <vector>

#include "Docweave/package/error.h"
#include "Docweave/wordml/picture.h"
#include "Docweave/wordml/word_document.h"
#include "Docweave/wordml/xml_names.h"
#include "docx_fixture.h"

namespace {

using namespace docweave::wordml;
using docweave::DocweaveError;
using docweave::testing::document_xml;
using docweave::testing::read_zip;
using docweave::testing::ScratchFolder;
using docweave::testing::write_docx;

// Writes small pictures with stb, reads their pixel sizes back, and inserts them into runs as
// inline drawings. The results are checked in three places: the XML tree in memory, the parts of
// the saved zip, and the document opened again. Opened supplies a scratch folder and a
// one-paragraph document for the tests that insert. The last test turns this round and requires
// that failed inserts leave no trace in the run or the package.
enum class Kind { png, jpeg, bmp };

// Fills the picture with one shade in three channels. The format follows kind and not the
// extension of name, so a caller has to keep the two in step.
std::filesystem::path make_picture(const ScratchFolder& dir, const std::string& name, int w, int h,
                                   Kind kind = Kind::png, unsigned char shade = 90) {
    // The cast comes first so that the product is computed in std::size_t and not in int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3, shade);
    const auto path = dir / name;
    switch (kind) {
        case Kind::png:
            // The last argument is the row stride in bytes, w * 3, since the rows are packed
            // without padding.
            stbi_write_png(path.c_str(), w, h, 3, pixels.data(), w * 3);
            break;
        case Kind::jpeg:
            // Here the last argument is the JPEG quality, not a stride.
            stbi_write_jpg(path.c_str(), w, h, 3, pixels.data(), 90);
            break;
        case Kind::bmp:
            stbi_write_bmp(path.c_str(), w, h, 3, pixels.data());
            break;
    }
    return path;
}

TEST(Picture, PixelSizeOfEachFormat) {
    ScratchFolder dir;
    EXPECT_EQ(picture_pixel_size(make_picture(dir, "a.png", 400, 300)).width, 400);
    EXPECT_EQ(picture_pixel_size(make_picture(dir, "b.jpg", 3, 1, Kind::jpeg)).height, 1);
    const auto bmp = read_picture(make_picture(dir, "c.bmp", 7, 5, Kind::bmp));
    EXPECT_EQ(bmp.content_type, "image/bmp");
    EXPECT_EQ(bmp.pixels.width, 7);
}

TEST(Picture, UnreadableFilesAreClearErrors) {
    ScratchFolder dir;
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the file is read.
    std::ofstream(dir / "text.png") << "not a picture";
    // The eight bytes of the PNG signature and nothing after them: a check of the signature alone
    // would accept this file.
    std::ofstream(dir / "short.png") << "\x89PNG\r\n\x1a\n";
    // The last entry is the folder itself, a path that exists but is no picture file.
    for (const auto& file :
         {dir / "missing.png", dir / "text.png", dir / "short.png", dir.path()}) {
        try {
            picture_pixel_size(file);
            // Records a failure without leaving the loop, so the other files are still tried.
            ADD_FAILURE() << file;
        } catch (const DocweaveError& error) {
            EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos)
                << error.what();
        }
    }
}

// The order of the members matters: dir is built first because the initializer of document writes
// and opens a file in it, and it is destroyed last.
struct Opened {
    ScratchFolder dir;
    WordDocument document;
    // The comma operator writes in.docx, drops that result and then opens the file, all inside one
    // initializer.
    Opened()
        : document((write_docx(dir / "in.docx",
                               document_xml("<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr/>")),
                    WordDocument::open(dir / "in.docx"))) {}
};

TEST(Picture, AddedToARunWithItsPartsAndProportions) {
    Opened o;
    const auto picture = make_picture(o.dir, "p.png", 400, 200);
    auto body = o.document.body();
    auto run = body.paragraphs()[0].add_run();
    run.add_picture(picture, Length::inches(2));  // height follows: 1 in
    // Only the height is given, so the width follows: 2 cm is 720000 EMU, and 400:200 doubles it
    // to 1440000.
    body.paragraphs()[0].add_run().add_picture(picture, std::nullopt, Length::cm(2));
    // Both sides given override the proportions: the square picture becomes 1 by 3 cm.
    body.add_paragraph().add_run().add_picture(make_picture(o.dir, "q.jpg", 10, 10, Kind::jpeg),
                                               Length::cm(1), Length::cm(3));

    const auto& names = body.names();
    const auto drawings = xml::descendants(names, body.node(), xml::kWp, "inline");
    ASSERT_EQ(drawings.size(), 3u);
    // Index i matches the order of insertion, because each picture was added after the earlier
    // ones in the document.
    auto extent = [&](int i) {
        const auto e = xml::child(names, drawings[i], xml::kWp, "extent");
        return std::string(e.attribute("cx").value()) + "x" + e.attribute("cy").value();
    };
    EXPECT_EQ(extent(0), "1828800x914400");
    EXPECT_EQ(extent(1), "1440000x720000");
    EXPECT_EQ(extent(2), "360000x1080000");
    // A set drops duplicates, so three entries prove that the three drawings have different ids.
    std::set<std::string> ids;
    for (auto d : drawings) {
        ids.insert(xml::child(names, d, xml::kWp, "docPr").attribute("id").value());
    }
    EXPECT_EQ(ids.size(), 3u);

    o.document.save(o.dir / "out.docx");
    const auto parts = read_zip(o.dir / "out.docx");
    // The same PNG twice is stored once.
    EXPECT_TRUE(parts.contains("word/media/image1.png"));
    // The .jpg file is stored with the extension jpeg, and the number continues from the PNG
    // instead of starting again per format.
    EXPECT_TRUE(parts.contains("word/media/image2.jpeg"));
    EXPECT_FALSE(parts.contains("word/media/image3.png"));
    const auto& rels = parts.at("word/_rels/document.xml.rels");
    // Relationship targets are relative to the folder of the main part, so there is no word/ in
    // front.
    EXPECT_NE(rels.find("Target=\"media/image1.png\""), std::string::npos) << rels;
    const auto& types = parts.at("[Content_Types].xml");
    EXPECT_NE(types.find("<Default Extension=\"png\" ContentType=\"image/png\"/>"),
              std::string::npos)
        << types;
    EXPECT_NE(types.find("Extension=\"jpeg\""), std::string::npos);
    const auto& main = parts.at("word/document.xml");
    EXPECT_NE(main.find("xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""),
              std::string::npos);

    // The saved package opens again and the blip points at the media part.
    auto again = WordDocument::open(o.dir / "out.docx");
    const auto& again_names = again.body().names();
    const auto blips = xml::descendants(again_names, again.main_part(), xml::kA, "blip");
    ASSERT_EQ(blips.size(), 3u);
    // Equal ids show that the two drawings of the same PNG share one relationship as well as one
    // media part.
    EXPECT_EQ(xml::attribute_value(again_names, blips[0], xml::kR, "embed"),
              xml::attribute_value(again_names, blips[1], xml::kR, "embed"));
}

TEST(Picture, FailureLeavesRunAndPackageUnchanged) {
    Opened o;
    std::ofstream(o.dir / "bad.png") << "nope";
    auto run = o.document.body().paragraphs()[0].runs()[0];
    EXPECT_THROW(run.add_picture(o.dir / "bad.png", Length::cm(1)), DocweaveError);
    // The picture itself is readable here; the zero width is what must be refused.
    EXPECT_THROW(run.add_picture(make_picture(o.dir, "p.png", 4, 4), Length::cm(0)), DocweaveError);
    EXPECT_EQ(xml::to_string(run.node()), "<w:r><w:t>x</w:t></w:r>");
    o.document.save(o.dir / "out.docx");
    // Compares part names and contents of the whole package, so a media part, relationship or
    // content type left behind by either failed insert would show.
    EXPECT_EQ(read_zip(o.dir / "out.docx"), read_zip(o.dir / "in.docx"));
}

}  // namespace
