// Keeping a top-level window whole on the screen it opens on: no larger than the screen's
// available area (taskbars and panels excluded), and placed inside it, centred on the window it
// belongs to or on the screen. Works in logical pixels, so it holds at every scale factor.
//
// A window whose contents may be larger than a small screen must be able to shrink for this to
// help: its contents in a QScrollArea (fitting_scroll_area for contents that stretch,
// shrinking_scroll_area for contents of a fixed size), or a layout without a fixed size. A window
// that cannot shrink keeps its size and is still placed with its top left corner on the screen.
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

// The inside of a window that shows contents of size `contents` in a frameless scroll area and
// has `room` for its inside: the contents' size where they fit; else at most `room`, widened
// (made taller) by `bars`' width (height) where a vertical (horizontal) scroll bar is needed and
// there is room for it, so that a bar needed one way does not force the other. Worked examples,
// contents 778x601 and bars 15x15: room 1264x672 gives 778x601 (no bar); room 1008x525 gives
// 793x525 (a vertical bar only); room 784x432 gives 784x432 (both bars).
QSize scrolled_size(QSize contents, QSize bars, QSize room);

// The room for the inside of the top-level `window` on opening_screen: the screen's available
// area less the window's frame (the real one once known, else kAssumedFrame).
QSize room_on_screen(const QWidget& window);

// Resizes and moves the top-level `window` by fitted_geometry: it asks for its current size when
// it was resized explicitly, else its size hint; its frame is the real one once known, else
// kAssumedFrame; it is centred on its parent's window when that is visible, else on the
// available area of opening_screen. Call it right before showing the window (or from a dialog's
// constructor once its contents are in place); Qt then keeps the position.
void fit_on_screen(QWidget& window);

// Moves the shown top-level `window` as little as it takes for its frame to lie in its screen's
// available area again (its top left corner on it when it is too large), keeping its size.
void keep_on_screen(QWidget& window);

// A frameless scroll area holding `contents` (it takes them over) that asks for room for all of
// them and its vertical scroll bar, so a window shows its contents whole where the screen allows,
// and that shrinks to what the screen leaves, scrolling, where it does not. Fields keep their
// place in the tab order, and tabbing to one scrolls it into view.
QScrollArea* fitting_scroll_area(QWidget* contents, QWidget* parent);

// A frameless scroll area holding `contents` (it takes them over) that keep a size of their own
// (a layout with QLayout::SetFixedSize), as the only child of the top-level `window`, without
// margins. It asks for scrolled_size(contents, its scroll bars, room_on_screen(window)): the
// contents whole and no scroll bar where the screen has room for them, else what the room leaves,
// with a scroll bar only along a direction that must scroll. Give the window's layout
// QLayout::SetFixedSize and the window follows the contents as they grow and shrink, moved by
// keep_on_screen once shown. Keyboard focus coming to a widget in the contents, however it comes
// (Tab, a click, setFocus), scrolls that widget into view whole with a few pixels around it for
// a focus mark (a widget larger than the view: as much as fits from its top left); the area
// itself takes no focus. REQUIRES: `window` is not null.
QScrollArea* shrinking_scroll_area(QWidget* contents, QWidget* window);

}  // namespace panekit
