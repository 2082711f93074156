// A panel: a container drawn as a rounded, filled rectangle with an optional border, the way the
// themed toolkit draws its frames. Its requested width and height are its minimum size; a grid of
// children may make it larger, and a later setFixedHeight (as the item table does) overrides it.
//
// Thread rule: GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

namespace panekit {

struct FrameOptions {
    int width = 0;  // requested size in pixels; 0 leaves that dimension to the contents
    int height = 0;
    QString fg_color = "default";  // "default" is the theme's panel colour, "transparent" none
    int border_width = 0;
    QString border_color;
    int corner_radius = 6;
};

class Frame : public QWidget {
    Q_OBJECT
  public:
    explicit Frame(QWidget* master, FrameOptions options = {});

    const FrameOptions& options() const { return options_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    FrameOptions options_;
};

}  // namespace panekit
