/*
 * Paints the panel as up to two nested rounded fills, from options settled at construction; a
 * filled panel's border is the ring its inner fill leaves uncovered.
 */
#include "Panekit/frame.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>

#include "Panekit/appearance.h"

namespace panekit {

Frame::Frame(QWidget* master, FrameOptions options)
    : QWidget(master), options_(std::move(options)) {
    // Resolved once here, so painting and options() see the theme's colour instead of the keyword.
    if (options_.fg_color == "default") {
        options_.fg_color = colors::kPanel;
    }
    setMinimumSize(options_.width, options_.height);
}

void Frame::paintEvent(QPaintEvent*) {
    const bool filled = options_.fg_color != "transparent";
    if (!filled && options_.border_width == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, options_.corner_radius > 0);
    const QRectF outer = QRectF(rect());
    QPainterPath outline;
    outline.addRoundedRect(outer, options_.corner_radius, options_.corner_radius);
    if (options_.border_width > 0) {
        painter.fillPath(outline, QColor(options_.border_color));
    }
    if (filled) {
        const qreal inset = options_.border_width;
        QPainterPath inner;
        // Less the border's width, so both curves share a centre: radius 6 with border 2 gives 4,
        // and border 8 gives 0 instead of -2.
        const qreal radius = std::max<qreal>(0, options_.corner_radius - inset);
        inner.addRoundedRect(outer.adjusted(inset, inset, -inset, -inset), radius, radius);
        painter.fillPath(inner, QColor(options_.fg_color));
    }
}

}  // namespace panekit
