// The folder and web page shortcuts.
#include "common/drive_path.h"
#include "model/receipt_window.h"
#include "model/window_settings.h"

namespace kestrune::window {

void ReceiptWindow::button_event_003() {
    // "explorer C:\Kestrune\免用統一發票收據": the output folder in the file manager; the one the
    // seller chose in 賣方設定 when there is one, read at each click so a change shows at once. The
    // folder is made first when no receipt has been written yet, so the file manager has something
    // to open.
    const std::filesystem::path folder = chosen_output_folder(
        setup_.settings_file, map_drive_path("C:\\Kestrune\\免用統一發票收據"));
    std::filesystem::create_directories(folder);
    setup_.launcher->open_folder(folder);
}

void ReceiptWindow::open_product_page() {
    QUrl secure = product_page_address(setup_.module_folder);
    if (secure.isLocalFile()) {
        setup_.launcher->open_url(secure);
        return;
    }
    secure.setScheme("https");
    try {
        setup_.launcher->open_url(secure);
    } catch (const std::exception&) {
        // Only an error leads to the plain form; a request that reports no success does not.
        QUrl plain = secure;
        plain.setScheme("http");
        setup_.launcher->open_url(plain);
    }
}

}  // namespace kestrune::window
