#include "Panekit/screen_fit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace panekit {

namespace {

// QScrollArea asks for at most a fixed number of lines of text; this one asks for its contents.
class FittingScrollArea final : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        const QWidget* contents = widget();
        if (contents == nullptr) {
            return QScrollArea::sizeHint();
        }
        const QSize inside = contents->sizeHint().expandedTo(contents->minimumSizeHint());
        return inside + QSize(verticalScrollBar()->sizeHint().width(), 0);
    }
};

}  // namespace

QScreen* opening_screen(const QWidget& window) {
    if (const QWidget* parent = window.parentWidget()) {
        return parent->window()->screen();
    }
    return window.screen();
}

QRect fitted_geometry(QSize wanted, QMargins frame, QRect available, QPoint centre) {
    const QSize room = available.marginsRemoved(frame).size();
    QRect outer(QPoint(), wanted.boundedTo(room).grownBy(frame));
    outer.moveCenter(centre);
    // Right and bottom first, so a window larger than the screen keeps its top left on it.
    if (outer.right() > available.right()) {
        outer.moveRight(available.right());
    }
    if (outer.bottom() > available.bottom()) {
        outer.moveBottom(available.bottom());
    }
    if (outer.left() < available.left()) {
        outer.moveLeft(available.left());
    }
    if (outer.top() < available.top()) {
        outer.moveTop(available.top());
    }
    return outer.marginsRemoved(frame);
}

void fit_on_screen(QWidget& window) {
    window.ensurePolished();
    QLayout* layout = window.layout();
    if (layout != nullptr) {
        layout->activate();  // sets the window's minimum size from its contents
    }
    QSize wanted = window.sizeHint();
    if (window.testAttribute(Qt::WA_Resized)) {
        wanted = window.size();
    } else if (layout != nullptr && layout->hasHeightForWidth()) {
        wanted.setHeight(layout->totalHeightForWidth(wanted.width()));
    }
    const QWindow* handle = window.windowHandle();
    const QMargins frame = handle != nullptr && !handle->frameMargins().isNull()
                               ? handle->frameMargins()
                               : kAssumedFrame;
    const QRect available = opening_screen(window)->availableGeometry();
    const QWidget* owner =
        window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    const QPoint centre = owner != nullptr && owner->isVisible() ? owner->frameGeometry().center()
                                                                 : available.center();
    QRect inside = fitted_geometry(wanted, frame, available, centre);
    // A window that cannot shrink keeps its least size, from where fitted_geometry put it.
    inside.setSize(inside.size().expandedTo(window.minimumSize()));
    window.setGeometry(inside);
}

QScrollArea* fitting_scroll_area(QWidget* contents, QWidget* parent) {
    auto* area = new FittingScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(contents);
    return area;
}

}  // namespace panekit
