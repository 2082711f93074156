// The window's one kind of dialog: a question the operator answers before the window does
// something that cannot be taken back (issue a receipt that differs from the screen, clear what
// was typed). Behind a function type, so a test answers instead of a person.
//
// Thread rule: GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kestrune::window {

struct Question {
    QString title;
    QString heading;      // what the window is about to do and why it asks
    QStringList reasons;  // one line each
    QString confirm;      // the caption of the one button that goes ahead ("仍要開立")
};

// Asks `question` over `parent` and returns true only when the operator chose `confirm`; any
// other way out (取消, Esc, closing the dialog) is false.
using Ask = std::function<bool(QWidget* parent, const Question& question)>;

// The real dialog: a modal warning box with the reasons as a list, the buttons `confirm` and
// "取消", 取消 the default (Enter) and the escape button, so only a deliberate choice of
// `confirm` goes ahead. The buttons are named by their captions.
bool ask_in_message_box(QWidget* parent, const Question& question);

}  // namespace kestrune::window
