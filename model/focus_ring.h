// A plainly visible focus mark for the dark window: a bright ring drawn around whichever entry,
// button, check box or switch of the window has the keyboard focus (the style's own mark is
// nearly invisible on the dark palette). One overlay widget over the window, moved on each focus
// change; it takes no clicks and no focus.
//
// Thread rule: GUI thread only.
#pragma once

#include <QColor>
#include <QWidget>

namespace kestrune::window {

class FocusRing : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 2;  // pixels, drawn just outside the focused control
    static inline const QColor kColor{"#8cc8ff"};

    // Follows the focus inside `window` (a top-level widget, or the contents of one that scroll
    // them: the ring is their child and scrolls with the control) from now on.
    explicit FocusRing(QWidget* window);

    // The control the ring is around, or null while it is hidden.
    QWidget* target() const { return target_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow(QWidget* focused);

    QWidget* window_;
    QWidget* target_ = nullptr;
};

}  // namespace kestrune::window
