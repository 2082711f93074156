/*
 * Puts one event filter on every entry and button it is given, so a key press arrives here before
 * the widget sees it. Returning true swallows the press, and returning false lets the widget
 * handle it as usual. An entry's position in fields_ alone decides where the focus goes next.
 */
#include "model/enter_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <algorithm>

namespace kestrune::window {

EnterKeys::EnterKeys(QObject* parent, std::vector<QWidget*> fields, QWidget* after_last,
                     const std::vector<QAbstractButton*>& buttons)
    : QObject(parent), fields_(std::move(fields)), after_last_(after_last) {
    for (QWidget* field : fields_) {
        field->installEventFilter(this);
    }
    for (QAbstractButton* button : buttons) {
        button->installEventFilter(this);
    }
}

bool EnterKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || (key->modifiers() & Qt::ControlModifier)) {
        return false;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
        button->click();
        return true;
    }
    const auto field = std::find(fields_.begin(), fields_.end(), watched);
    if (field == fields_.end()) {
        return false;
    }
    // With three fields, Enter at index 1 leads to index 2, and at index 2 to after_last_; the end
    // test must come before field + 1 is dereferenced.
    QWidget* next = field + 1 == fields_.end() ? after_last_ : *(field + 1);
    next->setFocus(Qt::TabFocusReason);
    return true;
}

}  // namespace kestrune::window
