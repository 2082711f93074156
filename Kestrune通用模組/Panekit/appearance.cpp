/*
 * Builds one application-wide palette and installs it with the style and font, then offers helpers
 * for widgets that need to differ. The palette is filled group by group, because Qt picks colours
 * by a widget's active, inactive or disabled state. A widget painted through paint_colors keeps
 * its own copy of the colours, which takes precedence over the application palette for the roles
 * set there.
 */
#include "Panekit/appearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace panekit {

namespace {

constexpr const char* kJhengHei = "Microsoft JhengHei";

// Each role is written for all three groups, so a window losing focus keeps its colours. Only the
// disabled group departs from the others, in its text and button roles.
QPalette dark_blue_palette() {
    QPalette palette;
    const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive,
                                           QPalette::Disabled};
    for (const auto group : groups) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text(disabled ? colors::kMutedText : colors::kText);
        palette.setColor(group, QPalette::Window, QColor(colors::kWindow));
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, QColor(colors::kField));
        palette.setColor(group, QPalette::AlternateBase, QColor(colors::kPanel));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, QColor(colors::kMutedText));
        // A disabled button is grey, not a dimmer blue: dimmed text on the accent would be
        // unreadable.
        palette.setColor(group, QPalette::Button,
                         QColor(disabled ? colors::kPanel : colors::kAccent));
        // White is for the accent fill; a disabled button has the panel fill, so its caption takes
        // the muted text colour instead.
        palette.setColor(group, QPalette::ButtonText, disabled ? text : QColor("white"));
        palette.setColor(group, QPalette::BrightText, QColor("#ff6b6b"));
        palette.setColor(group, QPalette::Highlight, QColor(colors::kAccent));
        palette.setColor(group, QPalette::HighlightedText, QColor("white"));
        palette.setColor(group, QPalette::Link, QColor(colors::kLink));
        palette.setColor(group, QPalette::ToolTipBase, QColor(colors::kPanel));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Light, QColor("#4a4d50"));
        palette.setColor(group, QPalette::Midlight, QColor("#3a3d40"));
        palette.setColor(group, QPalette::Mid, QColor(colors::kFieldBorder));
        palette.setColor(group, QPalette::Dark, QColor("#1d1e1e"));
        palette.setColor(group, QPalette::Shadow, QColor("#000000"));
    }
    return palette;
}

}  // namespace

void set_dark_blue_appearance() {
    // Registered before the font is used. Qt consults the substitute only where the named family
    // is not installed, and a repeated call does not add it twice.
    QFont::insertSubstitution(kJhengHei, "Noto Sans CJK TC");
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Set after the style, because switching styles can reset the application palette.
    // QApplication takes ownership of the style object created above.
    QApplication::setPalette(dark_blue_palette());
    QFont app_font(kJhengHei);
    app_font.setPointSize(11);
    QApplication::setFont(app_font);
}

QFont font(const QString& family, int point_size, bool bold) {
    QFont result(family);
    result.setPointSize(point_size);
    result.setBold(bold);
    return result;
}

// Starts from the widget's current palette, so roles not named here, such as Base and Highlight,
// keep their colours. The disabled group gets the same text colour as the others, so a widget
// painted this way does not dim when disabled.
void paint_colors(QWidget* widget, const QString& background, const QString& text_color) {
    QPalette palette = widget->palette();
    const bool transparent = background == "transparent";
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (!transparent) {
            palette.setColor(group, QPalette::Window, QColor(background));
            palette.setColor(group, QPalette::Button, QColor(background));
        }
        palette.setColor(group, QPalette::WindowText, QColor(text_color));
        // Labels draw with WindowText, buttons with ButtonText and entries with Text; setting all
        // three lets one call serve any of them.
        palette.setColor(group, QPalette::ButtonText, QColor(text_color));
        palette.setColor(group, QPalette::Text, QColor(text_color));
    }
    widget->setPalette(palette);
    // Switching the fill off as well as on matters when a widget is repainted: one that was filled
    // earlier becomes see-through again.
    widget->setAutoFillBackground(!transparent);
}

}  // namespace panekit
