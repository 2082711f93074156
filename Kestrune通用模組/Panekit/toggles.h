// The switch and the check box, each bound to an observable text value (ObservableText).
//
// A click stores the on-value or the off-value in the bound text first, then calls the handler,
// so the handler reads the new value. The control shows "checked" exactly while the bound text
// equals its on-value; any other text (the initial null text included) shows it cleared. Setting
// the bound text from code moves the control without calling the handler.
//
// Thread rule: GUI thread only.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QString>
#include <functional>

#include "Panekit/observable_text.h"

namespace panekit {

struct ToggleOptions {
    QString text;
    QString onvalue = "on";
    QString offvalue = "off";
    ObservableText* variable = nullptr;  // REQUIRES: not null; outlives the control
    std::function<void()> command;       // may be empty
    QString bg_color = "transparent";
    QFont font;
};

// A sliding on/off switch with its caption at the right.
class Switch : public QAbstractButton {
    Q_OBJECT
  public:
    explicit Switch(QWidget* master);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A check box whose box is drawn by the kit: an empty rounded square with the field border when
// cleared, filled with the accent colour and a white tick when ticked, so the two states tell
// apart at a glance on the dark panels. Caption, size and focus as the style draws them.
class CheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit CheckBox(QWidget* master);
    // Where the box is drawn, in the widget's coordinates.
    QRect box_rect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Creates a switch in `master` bound as `options` say (not yet placed in a grid).
Switch* make_switch(QWidget* master, const ToggleOptions& options);

// Creates a check box in `master` bound as `options` say (not yet placed in a grid).
CheckBox* make_check_box(QWidget* master, const ToggleOptions& options);

}  // namespace panekit
