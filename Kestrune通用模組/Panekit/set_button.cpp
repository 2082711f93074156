/*
 * Builds push buttons from optional settings, places them in their master's grid and remembers the
 * named ones. Creating a button and changing it later go through the same helper, which touches
 * only the options that are given. Each remembered entry pairs a guarded pointer with the options
 * merged so far, so reads can answer from the live widget or from the stored options. A button has
 * to be created with a name before it can be looked up, and a name whose button has been destroyed
 * is treated as unknown.
 */
#include "Panekit/set_button.h"

#include <stdexcept>

#include "Panekit/appearance.h"
#include "Panekit/callback_guard.h"
#include "Panekit/picture.h"

namespace panekit {

namespace {

constexpr QSize kDefaultPictureSize(20, 20);

// Applies the options that describe the button itself (not its placement).
void apply_look(QPushButton* button, const ButtonOptions& options) {
    if (options.text) {
        button->setText(*options.text);
    }
    if (options.image_path) {
        const QSize size = options.size.value_or(kDefaultPictureSize);
        button->setIcon(read_picture(*options.image_path));
        button->setIconSize(size);
    }
    if (options.width) {
        button->setMinimumWidth(*options.width);
    }
    if (options.fg_color) {
        // setFlat runs for either outcome, so a later colour also ends the flat look that an
        // earlier "transparent" gave.
        const bool transparent = *options.fg_color == "transparent";
        button->setFlat(transparent);
        if (!transparent) {
            paint_colors(button, *options.fg_color, "white");
        }
    }
    if (options.button_event) {
        // Drops the previous clicked connections first; otherwise a replaced handler would still
        // run beside the new one.
        QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
        // The lambda holds its own copy of the handler, and naming the button as context ends the
        // connection when the button is destroyed.
        QObject::connect(button, &QPushButton::clicked, button,
                         [handler = options.button_event] { run_callback(handler, "button"); });
    }
}

// Copies every option present in `changes` into `into`.
void merge(ButtonOptions& into, const ButtonOptions& changes) {
    auto take = [](auto& target, const auto& source) {
        if (source) {
            target = source;
        }
    };
    take(into.text, changes.text);
    take(into.image_path, changes.image_path);
    take(into.size, changes.size);
    take(into.width, changes.width);
    take(into.fg_color, changes.fg_color);
    if (changes.button_event) {
        into.button_event = changes.button_event;
    }
}

}  // namespace

QPushButton* Set_Button::add_button(QWidget* master, const ButtonOptions& options) {
    // Checked before anything is created, so a refused name leaves the master untouched.
    if (options.button_name && named_.count(*options.button_name) != 0) {
        throw std::invalid_argument("a button named \"" + options.button_name->toStdString() +
                                    "\" exists already");
    }
    auto* button = new QPushButton(master);
    try {
        apply_look(button, options);
    } catch (...) {
        // The master already owns the new button, so a picture that cannot be read would otherwise
        // leave a half-configured child in the window.
        delete button;
        throw;
    }
    button->setMinimumHeight(28);
    if (options.button_name) {
        button->setObjectName(*options.button_name);
        named_[*options.button_name] = Named{button, options};
    }
    place_in_grid(master, button,
                  GridCell(options.row.value_or(0), options.column.value_or(0))
                      .padx(options.padx.value_or(Pad()))
                      .pady(options.pady.value_or(Pad()))
                      .sticky(options.sticky.value_or("")));
    return button;
}

Set_Button::Named& Set_Button::named(const QString& button_name) {
    const auto found = named_.find(button_name);
    // The QPointer becomes null when the master deletes the button.
    if (found == named_.end() || found->second.button.isNull()) {
        throw std::out_of_range("no button named \"" + button_name.toStdString() + "\"");
    }
    return found->second;
}

const Set_Button::Named& Set_Button::named(const QString& button_name) const {
    return const_cast<Set_Button*>(this)->named(button_name);
}

QVariant Set_Button::cget(const QString& button_name, const QString& option) const {
    const Named& entry = named(button_name);
    if (option == "text") {
        return entry.button->text();
    }
    if (option == "image_path") {
        return entry.options.image_path ? QVariant(*entry.options.image_path) : QVariant();
    }
    if (option == "fg_color") {
        return entry.options.fg_color ? QVariant(*entry.options.fg_color) : QVariant();
    }
    if (option == "width") {
        return entry.button->minimumWidth();
    }
    throw std::invalid_argument("button option \"" + option.toStdString() + "\" is not known");
}

void Set_Button::configure(const QString& button_name, const ButtonOptions& changes) {
    Named& entry = named(button_name);
    ButtonOptions look = changes;
    // The size is applied only together with a picture: for a stored "a.png", a change holding
    // just 40 x 40 reads that file again and sets the icon to 40 x 40.
    if (changes.size && !changes.image_path) {
        look.image_path = entry.options.image_path;  // a new size rescales the current picture
    }
    apply_look(entry.button, look);
    // Merged last, so the stored options stay unchanged when reading the picture throws.
    merge(entry.options, changes);
}

}  // namespace panekit
