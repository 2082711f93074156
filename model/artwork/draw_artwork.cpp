// draw-artwork: draws the window's pictures into a folder (model/格式範本 is its checked-in
// output). Run once by hand after changing a drawing: build/bin/draw-artwork model/格式範本
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <iostream>

namespace {

// Paints a fixed set of pictures with QPainter and writes them as PNG or ICO into the folder named
// on the command line. Each drawing function starts from a transparent canvas, paints from back to
// front and returns the image, which main hands to save. A failed write is reported and
// remembered, but the remaining pictures are still attempted.
const QColor kBlue("#1f6aa5");
const QColor kLightBlue("#5aa9e6");
const QColor kPaper("#f4f6f8");
const QColor kStampRed("#d23c3c");

// The fill is required: a new QImage has undefined pixels, and whatever the shapes leave uncovered
// must be transparent.
QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A receipt on a blue rounded square: the product's logo.
QImage logo(int size) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Measures are fractions of the side, so one drawing serves each size: the corner radius is
    // 46.08 pixels at 256 and 11.52 at 64.
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    QPainterPath receipt;  // paper with a zigzag bottom edge
    const qreal left = s * 0.26, right = s * 0.74, top = s * 0.16, bottom = s * 0.82;
    receipt.moveTo(left, top);
    receipt.lineTo(right, top);
    receipt.lineTo(right, bottom);
    const int teeth = 5;
    const qreal step = (right - left) / teeth;
    // Runs from right to left, continuing from the bottom right corner. At size 256 a step is
    // 24.576 pixels and each notch rises 12.8. The last tooth ends exactly at the left edge, so
    // closing the path draws a straight side.
    for (int i = 0; i < teeth; ++i) {
        receipt.lineTo(right - step * (i + 0.5), bottom - s * 0.05);
        receipt.lineTo(right - step * (i + 1), bottom);
    }
    receipt.closeSubpath();
    p.setBrush(kPaper);
    p.drawPath(receipt);
    // The minimum of one pixel takes effect below size 29; at 64 the pen is 2.24 wide.
    p.setPen(QPen(QColor("#9aa7b4"), std::max<qreal>(1, s * 0.035), Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 3; ++line) {
        const qreal y = top + s * (0.14 + 0.12 * line);
        // The third line stops at 0.54 of the side, leaving room for the stamp centred at 0.60.
        p.drawLine(QPointF(left + s * 0.07, y), QPointF(right - s * (line == 2 ? 0.2 : 0.07), y));
    }
    p.setPen(QPen(kStampRed, std::max<qreal>(1, s * 0.035)));
    // Without this the paper brush would still be set and the ring would be filled.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(right - s * 0.14, bottom - s * 0.17), s * 0.085, s * 0.085);
    return image;
}

QImage text_logo() {
    QImage image = canvas(480, 120);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont latin("DejaVu Sans");
    // Pixels rather than points, so the result does not depend on the screen's resolution.
    latin.setPixelSize(60);
    latin.setBold(true);
    p.setFont(latin);
    p.setPen(kLightBlue);
    p.drawText(QRect(0, 0, 480, 120), Qt::AlignCenter, "Kestrune");
    return image;
}

QImage folder_picture() {
    QImage image = canvas(128, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#d9a520"));
    p.drawRoundedRect(QRectF(10, 26, 50, 24), 6, 6);  // tab
    p.setBrush(QColor("#f2c14e"));
    // Painted after the tab to cover its lower rounded corners.
    p.drawRoundedRect(QRectF(10, 38, 108, 74), 8, 8);
    p.setBrush(QColor("#f7d27a"));
    p.drawRoundedRect(QRectF(10, 52, 108, 60), 8, 8);
    return image;
}

QImage calendar() {
    QImage image = canvas(128, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(12, 18, 104, 98), 10, 10);
    p.setBrush(kStampRed);
    p.drawRoundedRect(QRectF(12, 18, 104, 28), 10, 10);
    // Squares off the header's lower corners, so that it meets the page in a straight edge.
    p.drawRect(QRectF(12, 34, 104, 12));
    p.setBrush(QColor("#5b6470"));
    for (const qreal x : {36.0, 84.0}) {
        p.drawRoundedRect(QRectF(x - 5, 8, 10, 22), 5, 5);
    }
    p.setBrush(QColor("#8a96a3"));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            p.drawRect(QRectF(24 + column * 22, 56 + row * 18, 14, 11));
        }
    }
    return image;
}

QImage question_mark() {
    QImage image = canvas(128, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kLightBlue);
    p.drawEllipse(QRectF(8, 8, 112, 112));
    QFont font("DejaVu Sans");
    font.setPixelSize(84);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 128, 128), Qt::AlignCenter, "?");
    return image;
}

bool save(const QImage& image, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    if (!writer.write(image)) {
        std::cerr << "draw-artwork: cannot write " << path.toStdString() << ": "
                  << writer.errorString().toStdString() << std::endl;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the argument check because Qt removes its own options from argc and argv; it is
    // also needed before text can be drawn.
    QApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: draw-artwork FOLDER" << std::endl;
        return 2;
    }
    // The folder must already exist: filePath only joins names.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = save(logo(256), folder.filePath("logo.png"), "png");
    // save stands before `&& ok` so that it runs even after an earlier failure; the other way
    // round, short-circuiting would skip it.
    ok = save(logo(64), folder.filePath("logo.ico"), "ico") && ok;
    ok = save(text_logo(), folder.filePath("logo(僅文字).png"), "png") && ok;
    ok = save(folder_picture(), folder.filePath("資料夾.png"), "png") && ok;
    ok = save(calendar(), folder.filePath("日曆001.png"), "png") && ok;
    ok = save(question_mark(), folder.filePath("問號001.png"), "png") && ok;
    return ok ? 0 : 1;
}
