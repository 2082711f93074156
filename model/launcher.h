// The window's two ways out to the desktop, behind an interface a test can replace.
#pragma once

#include <QUrl>
#include <filesystem>

namespace kestrune::window {

class Launcher {
  public:
    virtual ~Launcher() = default;

    // Opens `folder` in the desktop's file manager as a new process, without a shell and without
    // waiting for it. Throws std::runtime_error when the process cannot be started.
    virtual void open_folder(const std::filesystem::path& folder) = 0;

    // Asks the desktop to open `address` in the default web browser. Returns whether the desktop
    // reports success; throws (std::exception) when the request fails with an error.
    virtual bool open_url(const QUrl& address) = 0;

    // Asks the desktop to open the local file `document` (a receipt's PDF) in its viewer.
    // Returns whether the desktop reports success.
    virtual bool open_document(const std::filesystem::path& document) = 0;
};

// The real desktop: the file manager through xdg-open (explorer on Windows), started detached
// with the folder as its one argument; the browser and the PDF viewer through
// QDesktopServices::openUrl.
class DesktopLauncher final : public Launcher {
  public:
    void open_folder(const std::filesystem::path& folder) override;
    bool open_url(const QUrl& address) override;
    bool open_document(const std::filesystem::path& document) override;
};

// The page the web page button opens. When key "product_page/address" of the INI file
// kestrune/receipt-window.ini in the user's configuration folder ($XDG_CONFIG_HOME or ~/.config)
// names a server, the product web page "/免用統一發票收據軟體" on it: only the address's scheme,
// host and port are taken, any path, query or fragment is not. Otherwise (no key, an empty value,
// an address without a host, or the placeholder "https://receipt.example.com:8443/..." earlier
// versions wrote as their default) the page installed with the program: the local file
// `data_folder`/receipt-program.html, the README's section on the receipt program. The file is
// not checked for; a missing one is the browser's to report.
QUrl product_page_address(const std::filesystem::path& data_folder);

}  // namespace kestrune::window
