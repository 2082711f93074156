/*
 * Creates two on/off controls tied to an observable text and paints their two states. Both
 * factories pass through bind_toggle, which sets the control up and joins it to the text in both
 * directions: a click writes the text, and a change of the text sets the checked state. The text
 * is therefore the shared state, and the paint methods merely read isChecked(). Clicks and changes
 * from code stay apart because they arrive through different signals.
 */
#include "Panekit/toggles.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <stdexcept>

#include "Panekit/appearance.h"
#include "Panekit/callback_guard.h"

namespace panekit {

namespace {

constexpr int kTrackWidth = 36;
constexpr int kTrackHeight = 18;
constexpr int kCaptionGap = 8;

void bind_toggle(QAbstractButton* control, const ToggleOptions& options) {
    if (options.variable == nullptr) {
        throw std::invalid_argument("a switch or check box needs a bound variable");
    }
    control->setCheckable(true);
    control->setText(options.text);
    control->setFont(options.font);
    paint_colors(control, options.bg_color, colors::kText);
    ObservableText* variable = options.variable;
    // Copied out of `options`, because the lambdas below run long after the caller's options may
    // be gone.
    const QString on = options.onvalue;
    const QString off = options.offvalue;
    control->setChecked(variable->get() == on);
    // Naming `control` as the context ends the connection when the control is destroyed, so the
    // lambda never touches a dead one.
    QObject::connect(variable, &ObservableText::changed, control,
                     [control, on](const QString& value) { control->setChecked(value == on); });
    // clicked, unlike toggled, is not emitted by setChecked. That keeps a change from code away
    // from the handler and stops the two connections from feeding each other.
    QObject::connect(control, &QAbstractButton::clicked, control,
                     [variable, on, off, command = options.command](bool checked) {
                         // Qt has already flipped the state when clicked arrives, so `checked` is
                         // the new one. Storing it must come before the callback, which may read
                         // the text.
                         variable->set(checked ? on : off);
                         run_callback(command, "toggle");
                     });
}

}  // namespace

Switch::Switch(QWidget* master) : QAbstractButton(master) {
    setCursor(Qt::PointingHandCursor);
}

QSize Switch::sizeHint() const {
    const QFontMetrics metrics(font());
    // A caption 50 wide gives 36 + 8 + 50 + 2 = 96. The height is at least 18 + 4 = 22 and grows
    // with a taller font.
    return {kTrackWidth + kCaptionGap + metrics.horizontalAdvance(text()) + 2,
            std::max(kTrackHeight, metrics.height()) + 4};
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically; dividing by 2.0 keeps the half pixel when the spare height is odd.
    const QRectF track(1, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const qreal radius = kTrackHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(isChecked() ? colors::kAccent : "#4a4d50"));
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = kTrackHeight - 6;
    // The knob is 12 across with 3 pixels free around it. On a track from 1 to 37 its left edge
    // moves from 4 to 37 - 12 - 3 = 22.
    const qreal knob_x = isChecked() ? track.right() - knob - 3 : track.left() + 3;
    painter.setBrush(QColor(isEnabled() ? colors::kText : colors::kMutedText));
    painter.drawEllipse(QRectF(knob_x, track.top() + 3, knob, knob));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QRect caption(kTrackWidth + kCaptionGap, 0, width() - kTrackWidth - kCaptionGap,
                        height());
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, text());
}

CheckBox::CheckBox(QWidget* master) : QCheckBox(master) {}

// Asks the style for the indicator's place, so the hand-drawn box sits where the style's layout
// leaves space for it.
QRect CheckBox::box_rect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
}

void CheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // A copy, because `option` must keep the whole widget's rectangle for the focus lookup below.
    QStyleOptionButton label = option;
    label.rect = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // Draws the caption alone; CE_CheckBox would also paint the style's own indicator beneath the
    // box.
    painter.drawControl(QStyle::CE_CheckBoxLabel, label);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the outline runs along pixel centres and stays sharper.
    const QRectF box = QRectF(box_rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool ticked = isChecked();
    const QColor edge(ticked ? colors::kAccent : colors::kFieldBorder);
    painter.setPen(QPen(edge, 1.5));
    painter.setBrush(ticked ? QBrush(QColor(colors::kAccent)) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, 3, 3);
    if (ticked) {
        const qreal w = box.width(), h = box.height();
        QPainterPath tick;
        // Fractions of the box keep the tick in proportion at every size. In a box 12 by 12 it
        // goes from (2.64, 6.24) down to (5.04, 8.64) and up to (9.36, 3.6).
        tick.moveTo(box.left() + w * 0.22, box.top() + h * 0.52);
        tick.lineTo(box.left() + w * 0.42, box.top() + h * 0.72);
        tick.lineTo(box.left() + w * 0.78, box.top() + h * 0.30);
        painter.setPen(QPen(QColor("white"), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
}

// The control is created as a child of `master`, which then owns it; the caller must not hold it
// in an owning pointer.
Switch* make_switch(QWidget* master, const ToggleOptions& options) {
    auto* control = new Switch(master);
    bind_toggle(control, options);
    return control;
}

CheckBox* make_check_box(QWidget* master, const ToggleOptions& options) {
    auto* control = new CheckBox(master);
    bind_toggle(control, options);
    return control;
}

}  // namespace panekit
