#include "Panekit/picture.h"

#include <QImageReader>
#include <QPixmap>
#include <stdexcept>

namespace panekit {

namespace {

// The screen scales a picture is prepared for; others are scaled from the nearest.
constexpr qreal kPictureRatios[] = {1.0, 1.5, 2.0};

QImage read_image(const QString& path, const char* what) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        throw std::runtime_error(std::string("cannot read ") + what + " \"" + path.toStdString() +
                                 "\": " + reader.errorString().toStdString());
    }
    return image;
}

}  // namespace

QIcon read_picture(const QString& path, QSize size) {
    const QImage source = read_image(path, "picture");
    QIcon icon;
    for (const qreal ratio : kPictureRatios) {
        QPixmap pixmap = QPixmap::fromImage(
            source.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        for (const auto mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

QIcon read_icon(const QString& path) {
    read_image(path, "icon");  // fails loudly; QIcon itself would silently stay empty
    return QIcon(path);
}

}  // namespace panekit
