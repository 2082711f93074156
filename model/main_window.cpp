/*
 * Wraps the contents in a scroll area whose size the window's layout follows. Showing it the first
 * time also places it, and closing it closes its pop-ups before closed() is emitted.
 */
#include "model/main_window.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Panekit/screen_fit.h"

namespace kestrune::window {

MainWindow::MainWindow() {
    setObjectName("app");
    contents_ = new QWidget;
    contents_->setObjectName("contents");
    scroll_area_ = panekit::shrinking_scroll_area(contents_, this);
    scroll_area_->setObjectName("contents_scroll");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // as large as the scroll area asks
    layout->addWidget(scroll_area_);
}

void MainWindow::setVisible(bool visible) {
    if (visible && !placed_) {
        // Set once, so that hiding and showing the window again leaves it where the operator moved
        // it.
        placed_ = true;
        panekit::fit_on_screen(*this);
    }
    QWidget::setVisible(visible);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Pop-ups are direct children that are windows themselves; the scroll area is not one and
        // is skipped.
        if (child->isWindow()) {
            child->close();
        }
    }
    QWidget::closeEvent(event);
    emit closed();
}

}  // namespace kestrune::window
