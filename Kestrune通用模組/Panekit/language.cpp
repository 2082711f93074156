/*
 * Loads Qt's own catalogue from Qt's translations folder and installs it in the application,
 * keeping the outcome as a text for later calls.
 */
#include "Panekit/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace panekit {

namespace {

constexpr const char* kCatalogue = "qtbase";

QString install() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Parented to the application: it lives as long as the texts it translates.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(
            QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
            kCatalogue, "_", folder)) {
        // It was not installed; without this it would linger as the application's child.
        delete translator;
        return QString(
                   "Qt's Traditional Chinese texts (%1_zh_TW.qm) are not in %2; install "
                   "qt6-translations-l10n. Standard dialogs show English buttons.")
            .arg(kCatalogue, folder);
    }
    QCoreApplication::installTranslator(translator);
    return {};
}

}  // namespace

QString use_traditional_chinese_for_qt() {
    // The static runs install() on the first call alone, so a failure is kept too and not retried.
    static const QString answer = install();
    return answer;
}

}  // namespace panekit
