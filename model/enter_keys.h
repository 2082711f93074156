// Enter in the receipt window: in an entry it moves to the next field of the way through a
// receipt (buyer, uniform number, then each row's name, quantity and unit price, so a row's price
// leads to the next row's name), and from the last field to the output button; on a focused
// button it presses the button. Enter or Return with Ctrl is left alone (the window's shortcut
// to issue).
//
// Thread rule: GUI thread only.
#pragma once

#include <QObject>
#include <vector>

class QAbstractButton;
class QWidget;

namespace kestrune::window {

class EnterKeys : public QObject {
  public:
    // `fields` in the order Enter walks them, `after_last` where Enter on the last one goes;
    // `buttons` are pressed by Enter. All must outlive this object (make it their window's child).
    EnterKeys(QObject* parent, std::vector<QWidget*> fields, QWidget* after_last,
              const std::vector<QAbstractButton*>& buttons);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<QWidget*> fields_;
    QWidget* after_last_;
};

}  // namespace kestrune::window
