// The outcome line: one line of the window that says what became of the last press of the
// output button, whatever the desktop offers (notifications come on top, from the host):
//
//   已開立 20261217-003 王大明 12,010 元  開啟 PDF     the host issued it; the link opens the PDF
//   收據未開立：<the host's reason>                    the host could not issue it
//   or a text of the window's own (being issued, cancelled, written out when standalone).
//
// Texts from outside (buyer, reason, path) are shown as plain text, never as markup.
// Thread rule: GUI thread only.
#pragma once

#include <QLabel>
#include <QString>
#include <filesystem>
#include <functional>

#include "model/channels.h"

namespace kestrune::window {

class OutcomeLine {
  public:
    // A label (object name "收據結果") in `master`, not yet placed; a click on the PDF link calls
    // `open_pdf` with the outcome's path.
    OutcomeLine(QWidget* master, std::function<void(const std::filesystem::path&)> open_pdf);

    QLabel* label() const { return label_; }

    // Shows an outcome the host sent (model/channels.h, ReceiptOutcome). An outcome whose keys
    // or types are not as agreed is shown as such, with what is wrong.
    void show_outcome(const channels::ReceiptOutcome& outcome);
    // Shows a text of the window's own.
    void show_text(const QString& text);

    // What the line says, without markup (the link as its caption).
    QString plain_text() const;

  private:
    QLabel* label_;
    std::filesystem::path pdf_;
};

}  // namespace kestrune::window
