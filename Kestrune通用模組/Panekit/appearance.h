// The dark appearance with blue accents that every window built with the kit shares, and the
// small colour and font helpers the kit's widgets are drawn with.
//
// Thread rule: everything here runs on the GUI thread, after a QApplication exists.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace panekit {

// The theme's colours (dark mode, blue colour theme).
namespace colors {
inline constexpr const char* kWindow = "#242424";       // main window background
inline constexpr const char* kPanel = "#2b2b2b";        // a frame's default fill
inline constexpr const char* kField = "#343638";        // entry background
inline constexpr const char* kFieldBorder = "#565b5e";  // entry and check-box border
inline constexpr const char* kText = "#DCE4EE";         // ordinary text
inline constexpr const char* kMutedText = "#a4a8ad";    // disabled and placeholder text
inline constexpr const char* kAccent = "#1f6aa5";       // buttons, switch track, selection
inline constexpr const char* kAccentHover = "#144870";
inline constexpr const char* kLink = "#4a9be0";
}  // namespace colors

// Puts the application into the Fusion style with the dark palette, the same for the Active,
// Inactive and Disabled groups apart from the dimmed disabled texts and the grey (not blue)
// disabled buttons; every text colour stands at least 4.5:1 against the colour it is drawn on
// (WCAG AA), in every group, and makes the Windows font
// name "Microsoft JhengHei" render with Noto Sans CJK TC (a Qt font substitution, so Traditional
// Chinese glyph shapes are chosen whatever fontconfig would pick). The application font becomes
// "Microsoft JhengHei" so every caption renders Chinese text. Idempotent.
// REQUIRES: a QApplication exists.
void set_dark_blue_appearance();

// A font by family, size in points and weight, as the window's tables give them.
QFont font(const QString& family, int point_size, bool bold);

// Paints `widget` with its own background and text colour for every palette group, and makes it
// fill its background. "transparent" as `background` leaves the background unpainted.
void paint_colors(QWidget* widget, const QString& background, const QString& text_color);

}  // namespace panekit
