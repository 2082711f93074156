#include "Panekit/grid.h"

#include <QStyle>
#include <QWidget>
#include <QWidgetItem>
#include <algorithm>
#include <stdexcept>

namespace panekit {

namespace {

constexpr const char* kPaddingProperty = "panekit_grid_padding";

// A layout item that keeps outer padding around its widget: the grid sees the padded size, the
// widget gets the cell minus the padding, aligned as its sticky text says.
//
// Padding is space around the widget, never part of it: along an axis where the widget does not
// stretch, it keeps its own size hint. (QWidgetItem::setGeometry would size it by sizeHint(),
// which here includes the padding, and so hand a padded button its padding as extra width.)
class PaddedItem : public QWidgetItem {
  public:
    PaddedItem(QWidget* widget, QMargins padding) : QWidgetItem(widget), padding_(padding) {}

    QSize sizeHint() const override { return grow(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return grow(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return grow(QWidgetItem::maximumSize()); }
    void setGeometry(const QRect& rect) override {
        const QRect inner = rect.marginsRemoved(padding_);
        const Qt::Alignment aligned = alignment();
        const QSize own = QWidgetItem::sizeHint();
        QSize size = inner.size().boundedTo(QWidgetItem::maximumSize());
        if (aligned & Qt::AlignHorizontal_Mask) {
            size.setWidth(std::min(size.width(), own.width()));
        }
        if (aligned & Qt::AlignVertical_Mask) {
            size.setHeight(std::min(size.height(), own.height()));
        }
        // Placed exactly, so the base class has nothing left to align or shrink.
        QWidgetItem::setGeometry(QStyle::alignedRect(Qt::LeftToRight, aligned, size, inner));
    }
    QRect geometry() const override { return QWidgetItem::geometry().marginsAdded(padding_); }

  private:
    QSize grow(QSize size) const {
        auto add = [](int value, int extra) {
            return value >= QWIDGETSIZE_MAX - extra ? QWIDGETSIZE_MAX : value + extra;
        };
        return {add(size.width(), padding_.left() + padding_.right()),
                add(size.height(), padding_.top() + padding_.bottom())};
    }

    QMargins padding_;
};

}  // namespace

Qt::Alignment alignment_for_sticky(const QString& sticky) {
    bool n = false, s = false, e = false, w = false;
    for (const QChar c : sticky) {
        switch (c.unicode()) {
            case 'n':
                n = true;
                break;
            case 's':
                s = true;
                break;
            case 'e':
                e = true;
                break;
            case 'w':
                w = true;
                break;
            default:
                throw std::invalid_argument("sticky \"" + sticky.toStdString() +
                                            "\" may only hold the letters n, s, e and w");
        }
    }
    Qt::Alignment alignment;
    if (!(e && w)) {
        alignment |= e ? Qt::AlignRight : w ? Qt::AlignLeft : Qt::AlignHCenter;
    }
    if (!(n && s)) {
        alignment |= n ? Qt::AlignTop : s ? Qt::AlignBottom : Qt::AlignVCenter;
    }
    return alignment;
}

QGridLayout* grid_of(QWidget* master) {
    if (auto* existing = master->layout()) {
        if (auto* grid = qobject_cast<QGridLayout*>(existing)) {
            return grid;
        }
        throw std::logic_error("widget \"" + master->objectName().toStdString() +
                               "\" already has a layout that is not a grid");
    }
    auto* grid = new QGridLayout(master);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

void place_in_grid(QWidget* master, QWidget* widget, const GridCell& cell) {
    const Qt::Alignment alignment = alignment_for_sticky(cell.stick);
    QGridLayout* grid = grid_of(master);
    if (widget->parentWidget() != master) {
        widget->setParent(master);
    }
    const QMargins padding(cell.pad_x.before, cell.pad_y.before, cell.pad_x.after,
                           cell.pad_y.after);
    widget->setProperty(kPaddingProperty, QVariant::fromValue(padding));
    auto* item = new PaddedItem(widget, padding);
    grid->addItem(item, cell.row, cell.column, 1, cell.columnspan, alignment);
    widget->show();
}

QMargins grid_padding(const QWidget* widget) {
    return widget->property(kPaddingProperty).value<QMargins>();
}

}  // namespace panekit
