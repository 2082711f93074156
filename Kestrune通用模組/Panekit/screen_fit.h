// Keeping a top-level window whole on the screen it opens on: no larger than the screen's
// available area (taskbars and panels excluded), and placed inside it, centred on the window it
// belongs to or on the screen. Works in logical pixels, so it holds at every scale factor.
//
// A window whose contents may be larger than a small screen must be able to shrink for this to
// help: its contents in a QScrollArea, or a layout without a fixed size. A window that cannot
// shrink keeps its size and is still placed with its top left corner on the screen.
//
// Thread rule: GUI thread only; REQUIRES a QApplication.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QScrollArea;
class QWidget;

namespace panekit {

// What the window manager's frame is taken to add around a window before the window has been
// shown once and its real frame is known: a title bar and thin borders.
inline constexpr QMargins kAssumedFrame(8, 40, 8, 8);

// The screen `window` opens on: that of the window it belongs to (its parent's window) when it
// has one, else its own (the primary screen until it is shown elsewhere).
QScreen* opening_screen(const QWidget& window);

// Where a window whose inside is `wanted` goes: its inside no larger than `available` less
// `frame`, its frame centred on `centre` and then moved, where it sticks out, into `available`
// (the top left corner wins when it cannot fit whole). Returns the inside's geometry.
QRect fitted_geometry(QSize wanted, QMargins frame, QRect available, QPoint centre);

// Resizes and moves the top-level `window` by fitted_geometry: it asks for its current size when
// it was resized explicitly, else its size hint; its frame is the real one once known, else
// kAssumedFrame; it is centred on its parent's window when that is visible, else on the
// available area of opening_screen. Call it right before showing the window (or from a dialog's
// constructor once its contents are in place); Qt then keeps the position.
void fit_on_screen(QWidget& window);

// A frameless scroll area holding `contents` (it takes them over) that asks for room for all of
// them and its vertical scroll bar, so a window shows its contents whole where the screen allows,
// and that shrinks to what the screen leaves, scrolling, where it does not. Fields keep their
// place in the tab order, and tabbing to one scrolls it into view.
QScrollArea* fitting_scroll_area(QWidget* contents, QWidget* parent);

}  // namespace panekit
