#include "model/launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QSettings>
#include <stdexcept>

namespace kestrune::window {

namespace {
#ifdef _WIN32
constexpr const char* kFileManager = "explorer";
#else
constexpr const char* kFileManager = "xdg-open";
#endif
constexpr const char* kProductPagePath = "/免用統一發票收據軟體";
// Written by the build beside the window's pictures (model/CMakeLists.txt).
constexpr const char* kInstalledPage = "receipt-program.html";
// The server earlier versions wrote into every new settings file as their default: it never
// served a page, so a file holding it has named no server of its own.
constexpr const char* kFormerPlaceholderHost = "receipt.example.com";
}  // namespace

void DesktopLauncher::open_folder(const std::filesystem::path& folder) {
    const QString path = QString::fromStdString(folder.string());
    if (!QProcess::startDetached(kFileManager, {path})) {
        throw std::runtime_error(std::string("cannot start ") + kFileManager + " for \"" +
                                 folder.string() + "\"");
    }
}

bool DesktopLauncher::open_url(const QUrl& address) {
    return QDesktopServices::openUrl(address);
}

bool DesktopLauncher::open_document(const std::filesystem::path& document) {
    return QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(document.string())));
}

QUrl product_page_address(const std::filesystem::path& data_folder) {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, "kestrune",
                             "receipt-window");
    const QUrl configured(settings.value("product_page/address").toString());
    if (!configured.isValid() || configured.host().isEmpty() ||
        configured.host() == kFormerPlaceholderHost) {
        return QUrl::fromLocalFile(QString::fromStdString((data_folder / kInstalledPage).string()));
    }
    // Only where the page is served comes from the setting; the page itself stays.
    QUrl page;
    page.setScheme(configured.scheme());
    page.setHost(configured.host());
    page.setPort(configured.port());
    page.setPath(kProductPagePath);
    return page;
}

}  // namespace kestrune::window
