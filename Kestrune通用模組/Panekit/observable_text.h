// An observable text value: a text that widgets show and that tells them when it changes.
// Labels bound to it always show its current text; toggles bound to it store their on/off value
// in it. A default-constructed value is the null text, which is neither "on" nor "off".
//
// Thread rule: GUI thread only (it is a QObject living there).
#pragma once

#include <QObject>
#include <QString>

class QLabel;

namespace panekit {

class ObservableText : public QObject {
    Q_OBJECT
  public:
    explicit ObservableText(QString initial = {}, QObject* parent = nullptr);

    const QString& get() const { return value_; }
    // Stores `value`; emits changed when it differs from the current text.
    void set(const QString& value);

  signals:
    void changed(const QString& value);

  private:
    QString value_;
};

// Makes `label` show `text` now and after every change, for as long as both live.
void bind_label(QLabel* label, ObservableText* text);

}  // namespace panekit
