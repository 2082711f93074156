// Reading the window's pictures and icons, with a clear error instead of Qt's silent null image.
#pragma once

#include <QIcon>
#include <QString>

namespace panekit {

// The picture file at `path` as an icon that looks the same in every state (a disabled picture
// button shows its picture unchanged). It holds the file's pixels and is drawn from them at the
// size asked and in the pixels of the screen it is on (the icon scales them down smoothly, once
// per size and scale, when first drawn): sharp at 2x when the file has twice the pixels of the
// size it is shown at. A PNG file is read without Qt's image format plugins (picture.cpp).
// Throws std::runtime_error naming the file and the reason when it cannot be read.
QIcon read_picture(const QString& path);

// The icon file (.ico, .png) at `path` with every size it holds.
// Throws std::runtime_error naming the file and the reason when it cannot be read.
QIcon read_icon(const QString& path);

}  // namespace panekit
