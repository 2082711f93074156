// The language of Qt's own texts in our windows: the buttons of standard message boxes (Yes, No,
// Cancel), the file chooser's labels, the context menus of text fields.
//
// Every window of the program speaks Traditional Chinese, so Qt's texts are shown in Traditional
// Chinese too, from the translations Qt ships (Debian's qt6-translations-l10n), whatever the
// user's locale: a dialog that mixed English buttons into Chinese windows would read worse than
// either.
//
// Thread rule: GUI thread, after a QApplication exists.
#pragma once

#include <QString>

namespace panekit {

// Installs Qt's Traditional Chinese translations into the application, once (later calls do
// nothing and return the first call's answer). Returns an empty text when they are installed,
// else why not (the translations are not installed, naming the folder searched): the windows then
// work with Qt's English texts, so the caller only logs it.
// REQUIRES: a QApplication exists.
QString use_traditional_chinese_for_qt();

}  // namespace panekit
