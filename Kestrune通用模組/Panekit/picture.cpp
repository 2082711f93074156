#include "Panekit/picture.h"

#include <QImageReader>
#include <QPixmap>
#include <stdexcept>

namespace panekit {

namespace {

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
    const QPixmap pixmap = QPixmap::fromImage(
        read_image(path, "picture").scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QIcon icon;
    for (const auto mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

QIcon read_icon(const QString& path) {
    read_image(path, "icon");  // fails loudly; QIcon itself would silently stay empty
    return QIcon(path);
}

}  // namespace panekit
