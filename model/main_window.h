// The main window's widget: a plain top-level widget that says when the operator closes it, and
// closes the window's pop-ups (date pickers) with it.
#pragma once

#include <QWidget>

namespace kestrune::window {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    MainWindow();

  signals:
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace kestrune::window
