// Grid placement the way the window's layout tables describe it: a cell (row, column, column
// span), outer padding per side, and a sticky text saying to which edges of its cell a widget
// clings. Several widgets may share one cell; they overlap, drawn in creation order, and each
// keeps its own padding, which is how the window sets buttons side by side in one cell.
//
// Sticky: any combination of "n", "s", "e", "w". Clinging to both "e" and "w" stretches the
// widget across the cell, one of them pins it to that edge at its natural width, neither centres
// it; likewise "n"/"s" vertically. "" centres in both directions.
//
// Thread rule: GUI thread only.
#pragma once

#include <QGridLayout>
#include <QString>
#include <utility>

class QWidget;

namespace panekit {

// Padding before and after a widget along one axis (left/right or top/bottom), in pixels.
struct Pad {
    int before = 0;
    int after = 0;
    Pad() = default;
    Pad(int both) : before(both), after(both) {}  // NOLINT: one number pads both sides
    Pad(int before_, int after_) : before(before_), after(after_) {}
    friend bool operator==(const Pad&, const Pad&) = default;
};

// A grid cell with its padding and stickiness, written like the window's layout tables:
// GridCell(0, 1).span(2).padx({10, 5}).pady(4).sticky("nsew").
struct GridCell {
    explicit GridCell(int row_ = 0, int column_ = 0) : row(row_), column(column_) {}
    GridCell& span(int columns) {
        columnspan = columns;
        return *this;
    }
    GridCell& padx(Pad pad) {
        pad_x = pad;
        return *this;
    }
    GridCell& pady(Pad pad) {
        pad_y = pad;
        return *this;
    }
    GridCell& sticky(QString text) {
        stick = std::move(text);
        return *this;
    }

    int row;
    int column;
    int columnspan = 1;
    Pad pad_x;
    Pad pad_y;
    QString stick;
};

// Qt alignment for a sticky text. Throws std::invalid_argument naming the text when it holds
// anything but the letters n, s, e and w.
Qt::Alignment alignment_for_sticky(const QString& sticky);

// The grid that lays out `master`'s children; created (no margins, no spacing) on first use.
// Throws std::logic_error when `master` already has a layout of another kind.
QGridLayout* grid_of(QWidget* master);

// Places `widget` in `master`'s grid as `cell` says. `widget` becomes a child of `master` if it
// is not one already. Throws as alignment_for_sticky and grid_of do.
void place_in_grid(QWidget* master, QWidget* widget, const GridCell& cell);

// The padding `widget` was placed with (zero padding when it was not placed in a grid).
QMargins grid_padding(const QWidget* widget);

}  // namespace panekit
