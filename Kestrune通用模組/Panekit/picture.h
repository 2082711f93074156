// Reading the window's pictures and icons, with a clear error instead of Qt's silent null image.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

namespace panekit {

// The picture file at `path` scaled to `size` (logical pixels), as an icon that looks the same in
// every state (a disabled picture button shows its picture unchanged). It holds the picture in
// the pixels of screens at 1x, 1.5x and 2x, each scaled from the file, and is drawn with those
// of the screen it is on: sharp at 2x when the file has twice the pixels of `size`.
// Throws std::runtime_error naming the file and the reason when it cannot be read.
QIcon read_picture(const QString& path, QSize size);

// The icon file (.ico, .png) at `path` with every size it holds.
// Throws std::runtime_error naming the file and the reason when it cannot be read.
QIcon read_icon(const QString& path);

}  // namespace panekit
