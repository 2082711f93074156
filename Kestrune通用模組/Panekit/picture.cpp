#include "Panekit/picture.h"

#include <png.h>

#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace panekit {

namespace {

// libpng's failures come back as its message; its warnings (a profile it finds odd) are not ours to
// tell.
void on_png_error(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

constexpr std::size_t kPngSignature = 8;

// Decodes the PNG `file`, read up to the end of its signature, into `image` as ARGB32, the pixels
// Qt's own PNG reader gives; false with the reason in `problem` when libpng cannot read the rest.
// Nothing here may own anything across libpng's long jump back to the setjmp: `image` and
// `problem` are the caller's.
bool decode_png(FILE* file, QImage& image, std::string& problem) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &problem, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        problem = "not enough memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, static_cast<int>(kPngSignature));
    png_read_info(png, info);
    png_set_expand(png);    // a palette, grey below 8 bits and a transparent colour: RGB(A)
    png_set_scale_16(png);  // 16 bits to 8, rounded as Qt rounds them
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);  // B, G, R, A in memory: ARGB32 as a little-endian word
    } else {
        png_set_swap_alpha(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    image = QImage(width, height, QImage::Format_ARGB32);
    if (image.isNull()) {
        problem = "not enough memory for " + std::to_string(width) + "x" + std::to_string(height) +
                  " pixels";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int row = 0; row < height; ++row) {
            png_read_row(png, image.scanLine(row), nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

[[noreturn]] void unreadable(const QString& path, const char* what, const std::string& reason) {
    throw std::runtime_error(std::string("cannot read ") + what + " \"" + path.toStdString() +
                             "\": " + reason);
}

// A PNG file is read with libpng, which QtGui loads anyway: QImageReader would first ask every
// image format plugin whether it reads PNG, loading them all (GIF, ICO, JPEG with libjpeg) on the
// window's way to its first paint. Any other file (or none) is Qt's to read and to explain.
QImage read_image(const QString& path, const char* what) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(
        std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    png_byte signature[kPngSignature];
    if (file && std::fread(signature, 1, kPngSignature, file.get()) == kPngSignature &&
        png_sig_cmp(signature, 0, kPngSignature) == 0) {
        QImage image;
        std::string problem;
        if (!decode_png(file.get(), image, problem)) {
            unreadable(path, what, problem);
        }
        return image;
    }
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        unreadable(path, what, reader.errorString().toStdString());
    }
    return image;
}

}  // namespace

QIcon read_picture(const QString& path) {
    // The file's own pixels: the icon scales them, once per size and screen scale it is drawn
    // at, when it is first drawn there.
    const QPixmap pixels = QPixmap::fromImage(read_image(path, "picture"));
    QIcon icon;
    for (const auto mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        icon.addPixmap(pixels, mode);
    }
    return icon;
}

QIcon read_icon(const QString& path) {
    read_image(path, "icon");  // fails loudly; QIcon itself would silently stay empty
    return QIcon(path);
}

}  // namespace panekit
