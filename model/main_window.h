// The main window's widget: a plain top-level widget that says when the operator closes it, and
// closes the window's pop-ups (date pickers) with it. Its controls go into contents(), which keep
// their natural size; the window shows them whole where its screen has room for them (and then
// looks as if they were its own children), and otherwise is as large as the screen leaves and
// scrolls them, every control reachable and the focused one scrolled into view
// (Panekit/screen_fit.h). The first time it is shown it is placed whole on its screen, centred
// there.
#pragma once

#include <QWidget>

class QScrollArea;

namespace kestrune::window {

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    MainWindow();

    // Where the window's controls go: give it a layout that sets its size
    // (QLayout::SetFixedSize); the window follows that size, within its screen.
    QWidget* contents() const { return contents_; }
    // The frameless scroll area around contents(): no scroll bar shows while the screen has room.
    QScrollArea* scroll_area() const { return scroll_area_; }

    void setVisible(bool visible) override;

  signals:
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* contents_ = nullptr;
    QScrollArea* scroll_area_ = nullptr;
    bool placed_ = false;
};

}  // namespace kestrune::window
