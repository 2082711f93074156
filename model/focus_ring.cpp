/*
 * Draws the focus mark as one overlay that listens to the application's focus changes. Each change
 * goes to follow(), which hides the ring or moves it around the newly focused control, and
 * paintEvent() then strokes whatever rectangle the ring was given.
 */
#include "model/focus_ring.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace kestrune::window {

namespace {

bool takes_a_ring(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

}  // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window), window_(window) {
    setObjectName("focus_ring");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusRing::follow(QWidget* focused) {
    if (focused == nullptr) {
        return;  // the window lost the focus (a dialog, another program): keep the mark
    }
    if (!window_->isAncestorOf(focused) || !takes_a_ring(focused)) {
        target_ = nullptr;
        hide();
        return;
    }
    target_ = focused;
    const int margin = kWidth + 1;
    // A control may sit inside nested widgets, so its corner is mapped to window_ coordinates.
    // With a margin of 3, a 100 x 30 control gets a 106 x 36 ring.
    const QRect around(focused->mapTo(window_, QPoint(0, 0)), focused->size());
    setGeometry(around.adjusted(-margin, -margin, margin, margin));
    // Siblings created after the ring would otherwise cover it.
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kColor, kWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so half its width is kept inside the widget or the outer half
    // would be clipped.
    const qreal inset = kWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 4, 4);
}

}  // namespace kestrune::window
