// Reading the window's pictures and icons, with a clear error instead of Qt's silent null image.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

namespace panekit {

// The screen scales a picture is prepared for: at 1x it is the file scaled to its logical size;
// at 2x (and, scaled down, at 1.5x) one of twice as many pixels keeps it sharp.
inline constexpr qreal kPictureRatios[] = {1.0, 2.0};

// The picture file at `path` scaled to `size` (logical pixels) for each of kPictureRatios, as an
// icon that looks the same in every state (a disabled picture button shows its picture
// unchanged) and picks the pixels of the screen it is drawn on.
// Throws std::runtime_error naming the file and the reason when it cannot be read.
QIcon read_picture(const QString& path, QSize size);

// The icon file (.ico, .png) at `path` with every size it holds.
// Throws std::runtime_error naming the file and the reason when it cannot be read.
QIcon read_icon(const QString& path);

}  // namespace panekit
