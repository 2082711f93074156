// The window context: one receipt entry window with everything its handlers read and write.
// GUI builds one, runs it until the operator closes it, then sends the close sequence; tests build
// one directly and drive it.
//
// Thread rule: construction, handlers and the refresh all run on the thread that owns the
// QApplication; nothing is locked. The channels (model/channels.h) bring their own locking.
#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Panekit/ctk_calendar.h"
#include "Panekit/frame.h"
#include "Panekit/observable_text.h"
#include "Panekit/set_button.h"
#include "Panekit/set_table.h"
#include "model/channels.h"
#include "model/gui.h"
#include "model/launcher.h"
#include "model/main_window.h"
#include "model/question.h"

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
    // The local clock's date. The receipt date follows it, read at each press and refresh, until
    // the operator picks a day in the date picker.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // Asks the operator before a press issues something that differs from the screen or may not
    // be meant, and before 新收據 clears what was not sent (model/question.h).
    Ask ask = ask_in_message_box;
    // The settings file the stamp boxes' last choice is kept in (model/window_settings.h);
    // empty: the user's file.
    std::filesystem::path settings_file;
};

class EnterKeys;
class FocusRing;
class OutcomeLine;
struct IssueConcern;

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
    // Output request and hand-off. A press that would leave out a row holding something, carry a
    // total above 999999 or no item, a doubtful date or buyer number, or repeat the request just
    // sent, asks first (setup's `ask`) and sends only on 仍要開立; the request keeps its form.
    void button_event_001();
    void button_event_003();  // output folder in the file manager
    void button_event_004();  // opens a date picker
    void switch_event_001();
    void checkbox_event_1();
    void checkbox_event_2();
    // 新收據 (Ctrl+N): clears the buyer, the uniform number and the rows for the next customer, and
    // forgets the request sent last. Asks first when the screen holds what was not sent.
    void new_receipt();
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
    QLabel* receipt_date_label = nullptr;  // "收據日期 民國115年12月18日": the date a press prints
    QLabel* buyer_number_problem = nullptr;  // why the buyer's uniform number is not valid
    std::unique_ptr<OutcomeLine> outcome_line;

  private:
    QString resource(std::string_view tail) const;
    void build_bands_and_panels();
    void build_header();
    void build_status_line();
    void build_buttons();
    void build_options();
    void build_receipt_aids();
    void restore_stamp_choices();
    void remember_stamp_choice(const panekit::ObservableText& box, const char* key);
    std::vector<QWidget*> entry_fields() const;
    void set_tab_order();
    void set_keys();
    void refresh_pass();
    void busy_display_step();
    void settle_receipt_date();
    void copy_picker_date();
    void take_outcomes();
    void show_buyer_number_problem();
    void focus_first(const std::vector<IssueConcern>& concerns);
    bool host_busy() const;
    void hand_off(channels::ReceiptRequest request);
    void open_product_page();

    WindowSetup setup_;
    std::unique_ptr<MainWindow> app_owner_;
    bool date_picked_ = false;  // a day was chosen in the latest picker: the date stays
    std::optional<channels::ReceiptRequest> last_sent_;
    int outcomes_awaited_ = 0;  // requests sent whose outcome has not come back yet
    FocusRing* focus_ring_ = nullptr;
    EnterKeys* enter_keys_ = nullptr;
};

// The date picker of the latest opening in this process (null before the first opening and after
// its window has gone).
panekit::CTkCalendar* latest_calendar();

// The close sequence: an empty message on the "end" queue, the "end" event set, an empty message
// on the "get_receipt" queue, in this order. A missing channel stops the sequence at that step
// with std::out_of_range.
void send_close_signals(channels::QueueMap& queues, channels::EventMap& events);

}  // namespace kestrune::window
