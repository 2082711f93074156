// Reading the window's pictures and icons, with a clear error instead of Qt's silent null image.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

namespace panekit {

// The picture file at `path` scaled to `size`, as an icon that looks the same in every state
// (a disabled picture button shows its picture unchanged).
// Throws std::runtime_error naming the file and the reason when it cannot be read.
QIcon read_picture(const QString& path, QSize size);

// The icon file (.ico, .png) at `path` with every size it holds.
// Throws std::runtime_error naming the file and the reason when it cannot be read.
QIcon read_icon(const QString& path);

}  // namespace panekit
