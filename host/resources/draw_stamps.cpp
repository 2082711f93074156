// draw-stamps: draws the two sample stamp pictures shipped with kestrune-receipt, in red ink on a
// transparent ground, marked 範例 so that nobody mistakes them for a real seal:
//   免用統一發票章.png  the exempt-business stamp (800 x 400): seller name, uniform number,
//                       responsible person, address and phone in a double frame
//   負責人章.png        the responsible person's seal (400 x 400): four characters in a square
// Usage (run by hand; its output is checked in): QT_QPA_PLATFORM=offscreen draw-stamps FOLDER
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdio>

namespace {

const QColor kInk(196, 30, 36, 235);
const QString kFace = "AR PL UKai TW";

QFont face(int pixels, bool bold = false) {
    QFont font(kFace);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QImage exempt_stamp() {
    QImage image(800, 400, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(kInk, 10));
    painter.drawRect(8, 8, 784, 384);
    painter.setPen(QPen(kInk, 3));
    painter.drawRect(24, 24, 752, 352);
    painter.setPen(kInk);
    painter.setFont(face(64, true));
    painter.drawText(QRect(24, 36, 752, 84), Qt::AlignCenter, "範例商行");
    painter.setFont(face(34));
    const QStringList lines = {"統一編號：12345675", "負 責 人：王 大 明",
                               "地址：臺北市中正區範例路1號", "電話：(02)2345-6789"};
    for (int i = 0; i < lines.size(); ++i) {
        painter.drawText(QRect(24, 128 + 46 * i, 752, 46), Qt::AlignCenter, lines[i]);
    }
    painter.setFont(face(26));
    painter.drawText(QRect(600, 330, 170, 40), Qt::AlignRight | Qt::AlignVCenter, "（範例）");
    return image;
}

QImage owner_seal() {
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(kInk, 18));
    painter.drawRoundedRect(14, 14, 372, 372, 18, 18);
    painter.setPen(kInk);
    painter.setFont(face(150, true));
    // Read right column first, top to bottom: 王大 / 明印.
    painter.drawText(QRect(205, 30, 165, 170), Qt::AlignCenter, "王");
    painter.drawText(QRect(205, 200, 165, 170), Qt::AlignCenter, "大");
    painter.drawText(QRect(30, 30, 165, 170), Qt::AlignCenter, "明");
    painter.drawText(QRect(30, 200, 165, 170), Qt::AlignCenter, "印");
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-stamps FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool saved = exempt_stamp().save(folder + "/免用統一發票章.png") &&
                       owner_seal().save(folder + "/負責人章.png");
    if (!saved) {
        std::fprintf(stderr, "draw-stamps: cannot write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
