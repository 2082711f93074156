// Pictures read for the window: every kind of PNG gives the pixels Qt's own reader gives (the
// window looks as it did when Qt read them), other formats still go through Qt, and a file that
// cannot be read is named with the reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "Panekit/picture.h"
#include "common/testing/test_support.h"

namespace panekit {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

int argc = 1;
char arg0[] = "picture_test";
char* argv[] = {arg0, nullptr};

class Picture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (QApplication::instance() == nullptr) {
            static QApplication app(argc, argv);
        }
    }
    QString path(const char* name) const {
        return QString::fromStdString((folder_ / name).string());
    }

    kestrune::testing::ScratchFolder folder_{"panekit-picture"};
};

// A picture with every alpha and colour: an RGB gradient over an alpha gradient, some fully
// transparent pixels and some opaque.
QImage sample(QImage::Format format) {
    QImage image(23, 17, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = x == 0 ? 0 : (y == 0 ? 255 : (x * 11 + y * 7) % 256);
            image.setPixel(x, y, qRgba(x * 11, y * 15, (x + y) * 6, alpha));
        }
    }
    return image.convertToFormat(format);
}

// What Qt's own reader gives for `file`, as the window's pictures are kept.
QImage read_by_qt(const QString& file) {
    QImage image = QImageReader(file).read();
    EXPECT_FALSE(image.isNull()) << file.toStdString();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The icon's pixels at the file's own size (no scaling), as drawn.
QImage drawn(const QIcon& icon, QSize size) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Writes `image` (ARGB32) as an Adam7-interlaced 8-bit RGBA PNG with libpng (Qt writes none).
void write_interlaced(const QImage& image, const QString& file) {
    FILE* out = std::fopen(QFile::encodeName(file).constData(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        FAIL() << "libpng could not write " << file.toStdString();
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, image.width(), image.height(), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < rgba.height(); ++y) {
            png_write_row(png, rgba.constScanLine(y));
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

struct PngKind {
    const char* name;
    std::function<void(const QString& file)> write;
};

// Each kind of PNG a picture may come as: the colour types, bit depths and interlacing.
const PngKind kPngKinds[] = {
    {"rgba8", [](const QString& f) { sample(QImage::Format_ARGB32).save(f, "PNG"); }},
    {"rgb8", [](const QString& f) { sample(QImage::Format_RGB32).save(f, "PNG"); }},
    {"rgba16", [](const QString& f) { sample(QImage::Format_RGBA64).save(f, "PNG"); }},
    {"grey8", [](const QString& f) { sample(QImage::Format_Grayscale8).save(f, "PNG"); }},
    {"grey16", [](const QString& f) { sample(QImage::Format_Grayscale16).save(f, "PNG"); }},
    {"palette",
     [](const QString& f) {
         sample(QImage::Format_ARGB32).convertToFormat(QImage::Format_Indexed8).save(f, "PNG");
     }},
    {"mono", [](const QString& f) { sample(QImage::Format_Mono).save(f, "PNG"); }},
    {"interlaced", [](const QString& f) { write_interlaced(sample(QImage::Format_ARGB32), f); }},
};

TEST_F(Picture, EveryKindOfPngGivesThePixelsQtsOwnReaderGives) {
    for (const PngKind& kind : kPngKinds) {
        SCOPED_TRACE(kind.name);
        const QString file = path((std::string(kind.name) + ".png").c_str());
        kind.write(file);
        const QImage expected = read_by_qt(file);
        ASSERT_FALSE(expected.isNull());
        const QImage actual = drawn(read_picture(file), expected.size());
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_EQ(actual, expected.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(Picture, IsDrawnSmallerFromTheFilesPixelsAndAlikeInEveryState) {
    const QString file = path("big.png");
    QImage big(100, 60, QImage::Format_ARGB32);
    big.fill(QColor(200, 40, 10));
    ASSERT_TRUE(big.save(file, "PNG"));
    const QIcon icon = read_picture(file);
    EXPECT_EQ(icon.pixmap(QSize(50, 30), 2.0).size(), QSize(100, 60));  // sharp at 2x
    EXPECT_EQ(icon.pixmap(QSize(50, 30), 2.0).devicePixelRatio(), 2.0);
    const QImage normal = drawn(icon, {50, 30});
    EXPECT_EQ(normal.size(), QSize(50, 30));
    EXPECT_EQ(normal.pixelColor(25, 15), QColor(200, 40, 10));
    EXPECT_EQ(
        icon.pixmap({50, 30}, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32),
        normal);  // a disabled picture button shows its picture unchanged
}

TEST_F(Picture, OtherFormatsAreReadByQt) {
    const QString file = path("picture.bmp");
    ASSERT_TRUE(sample(QImage::Format_RGB32).save(file, "BMP"));
    EXPECT_EQ(drawn(read_picture(file), {23, 17}), read_by_qt(file));
}

struct Unreadable {
    const char* name;
    QByteArray contents;  // none: the file does not exist
    const char* reason;
};

TEST_F(Picture, AFileThatCannotBeReadIsNamedWithTheReason) {
    QByteArray png;
    {
        const QString whole = path("whole.png");
        sample(QImage::Format_ARGB32).save(whole, "PNG");
        QFile file(whole);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        png = file.readAll();
    }
    QByteArray bad_crc = png;
    bad_crc[20] = static_cast<char>(bad_crc[20] ^ 0x5a);  // inside IHDR: its CRC no longer holds
    const Unreadable cases[] = {
        {"missing.png", {}, ""},
        {"truncated.png", png.left(png.size() / 2), ""},
        {"bad-header.png", bad_crc, "CRC"},
        {"signature-only.png", png.left(8), ""},
        {"not-a-picture.png", "just some text, not a picture", ""},
    };
    for (const Unreadable& bad : cases) {
        SCOPED_TRACE(bad.name);
        const QString file = path(bad.name);
        if (!bad.contents.isNull()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bad.contents);
        }
        try {
            read_picture(file);
            ADD_FAILURE() << "read without an error";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), AllOf(HasSubstr("cannot read picture"),
                                            HasSubstr(file.toStdString()), HasSubstr(bad.reason)));
        }
    }
}

}  // namespace
}  // namespace panekit
