#include "Panekit/screen_fit.h"

#include <QApplication>
#include <QEvent>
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

// Holds contents of a fixed size whole where the screen allows, and scrolls them where it does not.
class ShrinkingScrollArea final : public QScrollArea {
  public:
    explicit ShrinkingScrollArea(QWidget* window) : QScrollArea(window), window_(window) {
        setFrameShape(QFrame::NoFrame);
        window_->installEventFilter(this);
        setFocusPolicy(Qt::NoFocus);  // the focus goes to the contents' first control, as before
        // QScrollArea scrolls on Tab alone, and then only as far as a field's text cursor; this
        // shows the whole control the focus comes to, however it comes.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != nullptr && widget() != nullptr && widget()->isAncestorOf(now)) {
                show_whole(*now);
            }
        });
    }

    QSize sizeHint() const override {
        const QWidget* contents = widget();
        if (contents == nullptr) {
            return QScrollArea::sizeHint();
        }
        const QSize bars(verticalScrollBar()->sizeHint().width(),
                         horizontalScrollBar()->sizeHint().height());
        return scrolled_size(contents->sizeHint().expandedTo(contents->minimumSize()), bars,
                             room_on_screen(*window_));
    }

  protected:
    // Tab moves the focus without QScrollArea's own scrolling, which centres a control wider
    // than the view: the focus handler has shown it already.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The contents changed their size: so does what this area asks of its window.
        if (watched == widget() && event->type() == QEvent::Resize) {
            updateGeometry();
        }
        // The window grew with them: it stays on its screen.
        if (watched == window_ && event->type() == QEvent::Resize && window_->isVisible()) {
            keep_on_screen(*window_);
        }
        return QScrollArea::eventFilter(watched, event);
    }

  private:
    // Scrolls as little as shows `child` whole, with room for a focus mark around it where the
    // viewport has it, or as much of it as fits from its top left.
    void show_whole(const QWidget& child) {
        const QRect bare(child.mapTo(widget(), QPoint(0, 0)), child.size());
        const QRect roomy = bare.marginsAdded(kFocusRoom);
        const QSize shown = viewport()->size();
        QScrollBar* across = horizontalScrollBar();
        const QRect& wide = roomy.width() <= shown.width() ? roomy : bare;
        across->setValue(least_scroll(wide.left(), wide.width(), across->value(), shown.width()));
        QScrollBar* down = verticalScrollBar();
        const QRect& tall = roomy.height() <= shown.height() ? roomy : bare;
        down->setValue(least_scroll(tall.top(), tall.height(), down->value(), shown.height()));
    }

    // Along one direction: where a view of `shown` pixels, now starting at `from`, starts to show
    // `length` pixels from `start` (their start, when they are more than it shows).
    static int least_scroll(int start, int length, int from, int shown) {
        if (start < from || length > shown) {
            return start;
        }
        return start + length > from + shown ? start + length - shown : from;
    }

    static constexpr QMargins kFocusRoom{4, 4, 4, 4};
    QWidget* window_;
};

QMargins frame_of(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr && !handle->frameMargins().isNull() ? handle->frameMargins()
                                                                 : kAssumedFrame;
}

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

QSize scrolled_size(QSize contents, QSize bars, QSize room) {
    bool across = contents.width() > room.width();  // a horizontal bar
    bool down = contents.height() > room.height();  // a vertical bar
    // A bar takes its breadth from the other direction, which may then have to scroll too.
    down = down || (across && contents.height() + bars.height() > room.height());
    across = across || (down && contents.width() + bars.width() > room.width());
    const QSize wanted(contents.width() + (down ? bars.width() : 0),
                       contents.height() + (across ? bars.height() : 0));
    return wanted.boundedTo(room);
}

QSize room_on_screen(const QWidget& window) {
    return opening_screen(window)->availableGeometry().marginsRemoved(frame_of(window)).size();
}

void keep_on_screen(QWidget& window) {
    const QMargins frame = frame_of(window);
    const QRect inside = fitted_geometry(window.size(), frame, window.screen()->availableGeometry(),
                                         window.geometry().marginsAdded(frame).center());
    if (inside.topLeft() != window.geometry().topLeft()) {
        window.setGeometry(QRect(inside.topLeft(), window.size()));
    }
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
    const QMargins frame = frame_of(window);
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

QScrollArea* shrinking_scroll_area(QWidget* contents, QWidget* window) {
    auto* area = new ShrinkingScrollArea(window);
    area->setWidget(contents);
    return area;
}

}  // namespace panekit
