/*
 * Shows a question as a modal warning box and reports whether the confirming button was the one
 * clicked.
 */
#include "model/question.h"

#include <QMessageBox>
#include <QPushButton>

namespace kestrune::window {

bool ask_in_message_box(QWidget* parent, const Question& question) {
    QMessageBox box(QMessageBox::Warning, question.title, question.heading, QMessageBox::NoButton,
                    parent);
    box.setObjectName("question");
    QStringList lines;
    for (const QString& reason : question.reasons) {
        lines << "・" + reason;
    }
    box.setInformativeText(lines.join("\n"));
    QPushButton* confirm = box.addButton(question.confirm, QMessageBox::AcceptRole);
    confirm->setObjectName(question.confirm);
    QPushButton* cancel = box.addButton("取消", QMessageBox::RejectRole);
    cancel->setObjectName("取消");
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // The clicked button is compared because exec's result does not identify buttons added by
    // hand. Both buttons belong to box and go with it on return.
    return box.clickedButton() == confirm;
}

}  // namespace kestrune::window
