/*
 * Stores a text and passes its changes to bound labels through a signal.
 */
#include "Panekit/observable_text.h"

#include <QLabel>
#include <utility>

namespace panekit {

ObservableText::ObservableText(QString initial, QObject* parent)
    : QObject(parent), value_(std::move(initial)) {}

void ObservableText::set(const QString& value) {
    // Qt compares null and empty texts as equal; the isNull() test lets a change between them
    // through.
    if (value == value_ && value.isNull() == value_.isNull()) {
        return;
    }
    value_ = value;
    emit changed(value_);
}

void bind_label(QLabel* label, ObservableText* text) {
    label->setText(text->get());
    QObject::connect(text, &ObservableText::changed, label, &QLabel::setText);
}

}  // namespace panekit
