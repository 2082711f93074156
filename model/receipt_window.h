// The window context: one receipt entry window with everything its handlers read and write.
// GUI builds one, runs it until the operator closes it, then sends the close sequence; tests build
// one directly and drive it.
//
// Thread rule: construction, handlers and the refresh all run on the thread that owns the
// QApplication; nothing is locked. The channels (model/channels.h) bring their own locking.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "Panekit/ctk_calendar.h"
#include "Panekit/frame.h"
#include "Panekit/observable_text.h"
#include "Panekit/set_button.h"
#include "Panekit/set_table.h"
#include "model/channels.h"
#include "model/gui.h"
#include "model/launcher.h"
#include "model/main_window.h"

class QLabel;

namespace kestrune::window {

struct WindowSetup {
    // The host's channel maps; both null for the standalone window. Must outlive the window.
    channels::QueueMap* queues = nullptr;
    channels::EventMap* events = nullptr;
    // The folder whose "格式範本" holds the pictures (in production `picture_root()`, the data
    // folder found from the module's folder).
    std::filesystem::path module_folder;
    std::shared_ptr<Launcher> launcher = std::make_shared<DesktopLauncher>();
    // Where the standalone window writes its requests.
    std::ostream* standalone_output = nullptr;  // null: standard output
};

class ReceiptWindow {
  public:
    // Builds the window (not yet shown) and arms the first refresh 500 ms ahead. Failures to read
    // the icon or the header pictures are printed on stderr and building goes on; any other
    // failure propagates. Throws std::invalid_argument when only one channel map is given.
    // REQUIRES: a QApplication exists.
    explicit ReceiptWindow(WindowSetup setup);
    ~ReceiptWindow();
    ReceiptWindow(const ReceiptWindow&) = delete;
    ReceiptWindow& operator=(const ReceiptWindow&) = delete;

    // Shows the window and runs the event loop until the operator closes it.
    void run_until_closed();

    bool standalone() const { return setup_.queues == nullptr; }

    // Handlers (no arguments, run on the window's thread).
    void button_event_001();  // output request and hand-off
    void button_event_003();  // output folder in the file manager
    void button_event_004();  // opens a date picker
    void switch_event_001();
    void checkbox_event_1();
    void checkbox_event_2();
    std::function<void()> button_event_005;  // product page, wrapped by try_except_log
    std::function<void()> aa;                // one refresh pass, wrapped by try_except_log

    // The context's fields, under the names the window's design gives them.
    panekit::Set_Button set_button;
    MainWindow* app = nullptr;
    panekit::Frame *FF = nullptr, *AA = nullptr, *BB = nullptr, *DD = nullptr, *EE = nullptr;
    std::array<panekit::Frame*, 10> panels{};
    panekit::ObservableText* mylabel_time_text = nullptr;
    QLabel* mylabel_time = nullptr;
    std::unique_ptr<Entry_Table> entry_table;
    std::unique_ptr<panekit::Set_Table> set_table;
    Parameters PP;
    panekit::ObservableText* switch_var_001 = nullptr;
    panekit::ObservableText* check_var_1 = nullptr;
    panekit::ObservableText* check_var_2 = nullptr;
    QTimer* refresh_timer = nullptr;  // single-shot; each pass re-arms it

  private:
    QString resource(std::string_view tail) const;
    void build_bands_and_panels();
    void build_header();
    void build_status_line();
    void build_buttons();
    void build_options();
    void set_tab_order();
    void refresh_pass();
    void busy_display_step();
    void copy_picker_date();
    void open_product_page();

    WindowSetup setup_;
    std::unique_ptr<MainWindow> app_owner_;
};

// The date picker of the latest opening in this process (null before the first opening and after
// its window has gone).
panekit::CTkCalendar* latest_calendar();

// The close sequence: an empty message on the "end" queue, the "end" event set, an empty message
// on the "get_receipt" queue, in this order. A missing channel stops the sequence at that step
// with std::out_of_range.
void send_close_signals(channels::QueueMap& queues, channels::EventMap& events);

}  // namespace kestrune::window
