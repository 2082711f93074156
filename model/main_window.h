// The main window's widget: a plain top-level widget that says when the operator closes it, and
// closes the window's pop-ups (date pickers) with it. The first time it is shown it is placed
// whole on its screen, centred there (Panekit/screen_fit.h).
#pragma once

#include <QWidget>

namespace kestrune::window {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    MainWindow();

    void setVisible(bool visible) override;

  signals:
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool placed_ = false;
};

}  // namespace kestrune::window
