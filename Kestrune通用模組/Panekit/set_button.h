// Set_Button: a builder of buttons that remembers the named ones, so that later code can read and
// change a button's options by its name (the busy caption of the output button works that way).
//
// Options not given take the kit's defaults: empty text, no picture, picture size 20 x 20,
// padding 0, sticky "" (centred), natural width, row 0, column 0, the theme's blue fill.
// fg_color "transparent" draws the button without a fill (a picture button).
//
// Ownership: buttons belong to their master widget; Set_Button keeps pointers and must not
// outlive them. Thread rule: GUI thread only.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>

#include "Panekit/grid.h"

namespace panekit {

struct ButtonOptions {
    std::optional<QString> button_name;
    std::optional<QString> text;
    std::optional<QString> image_path;  // a picture file shown scaled to `size`
    std::optional<QSize> size;
    std::function<void()> button_event;  // called with no arguments on each click
    std::optional<Pad> padx;
    std::optional<Pad> pady;
    std::optional<QString> sticky;
    std::optional<int> width;
    std::optional<int> row;
    std::optional<int> column;
    std::optional<QString> fg_color;
};

class Set_Button {
  public:
    // Creates one button in `master` and places it in `master`'s grid. A failure of the click
    // handler is reported by the kit's callback guard (callback_guard.h).
    // Throws std::runtime_error naming the file when `image_path` cannot be read as a picture,
    // std::invalid_argument when `button_name` is already taken.
    QPushButton* add_button(QWidget* master, const ButtonOptions& options);

    // The current value of option `option` ("text", "image_path", "fg_color" or "width") of the
    // named button. Throws std::out_of_range for an unknown name, std::invalid_argument for an
    // unknown option.
    QVariant cget(const QString& button_name, const QString& option) const;

    // Changes the options given in `changes` (text, image_path, size, fg_color, width,
    // button_event) of the named button; placement options are ignored. Throws as cget does for
    // an unknown name and as add_button does for a picture.
    void configure(const QString& button_name, const ButtonOptions& changes);

  private:
    struct Named {
        QPointer<QPushButton> button;
        ButtonOptions options;
    };

    Named& named(const QString& button_name);
    const Named& named(const QString& button_name) const;

    std::map<QString, Named> named_;
};

}  // namespace panekit
