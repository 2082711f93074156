/*
 * Builds the desktop program's setup from the path of its own file, and runs the seller settings
 * dialog from such a setup.
 */
#include "host/desktop/desktop_session.h"

#include "host/platform/install_layout.h"

namespace kestrune::receipt {

DesktopSetup desktop_setup(const std::filesystem::path& program, Warn warn) {
    // chooser and open_file keep the defaults from DesktopSetup; a caller may replace them
    // afterwards.
    DesktopSetup setup;
    setup.settings_file = settings_file_path();
    setup.resource_folder = resource_folder(program);
    setup.warn = std::move(warn);
    return setup;
}

bool run_settings_dialog(const DesktopSetup& setup) {
    SettingsContext context;
    context.settings_file = setup.settings_file;
    context.resource_folder = setup.resource_folder;
    context.chooser = setup.chooser;
    SettingsDialog dialog(context, needs_seller_setup(setup.settings_file));
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kestrune::receipt
