// Building the receipt entry window: bands, panels, header, status line, item table, buyer
// fields, buttons, options and the first refresh, in that order.
#include "model/receipt_window.h"

#include <QEventLoop>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <stdexcept>
#include <variant>
#include <vector>

#include "Panekit/appearance.h"
#include "Panekit/callback_guard.h"
#include "Panekit/grid.h"
#include "Panekit/language.h"
#include "Panekit/picture.h"
#include "Panekit/toggles.h"
#include "Snagbook/log.h"
#include "Snagbook/try_except_log.h"
#include "model/enter_keys.h"
#include "model/focus_ring.h"
#include "model/outcome_line.h"
#include "model/resources.h"
#include "model/window_settings.h"

namespace kestrune::window {

namespace {

using panekit::Frame;
using panekit::FrameOptions;
using panekit::GridCell;

// Shared by the status label and the stamp boxes drawn over it, so that the boxes blend in.
constexpr const char* kStatusFill = "#2b2b2b";
constexpr int kRefreshPeriodMs = 500;
const QSize kPictureButtonSize(25, 25);

// The new frame belongs to master, so callers keep plain pointers and delete nothing.
Frame* make_frame(QWidget* master, int width, int height, const QString& fill) {
    FrameOptions options;
    options.width = width;
    options.height = height;
    options.fg_color = fill;
    return new Frame(master, options);
}

// A disabled picture button of the header: shows its picture, does nothing; a screen reader
// calls it `spoken`.
QPushButton* header_picture(QWidget* master, const QString& path, QSize size, const QString& name,
                            const QString& spoken) {
    // Read before the button is made: if this throws, no half-finished button is left in master.
    const QIcon picture = panekit::read_picture(path);  // may fail: missing file
    auto* button = new QPushButton(master);
    button->setObjectName(name);
    button->setAccessibleName(spoken);
    button->setIcon(picture);
    button->setIconSize(size);
    button->setFlat(true);
    button->setEnabled(false);
    button->setMinimumWidth(50);
    return button;
}

// A part of the window that could not be built is reported, and the window opens without it.
void print_build_error(const std::exception& error) {
    snagbook::report_failure({}, error.what());
}

}  // namespace

// PP needs setup.today before setup_ takes setup over, so PP must stay declared ahead of setup_ in
// the class. Without a clock in the setup, the system date is used.
ReceiptWindow::ReceiptWindow(WindowSetup setup)
    : PP(setup.today ? setup.today() : QDate::currentDate()), setup_(std::move(setup)) {
    // The two tests differ only when exactly one map is given, so both present and both absent
    // pass.
    if ((setup_.queues == nullptr) != (setup_.events == nullptr)) {
        throw std::invalid_argument(
            "the receipt window needs both channel maps, or neither for the standalone window");
    }
    // From here on setup_.today, setup_.ask and setup_.settings_file are filled in, so later steps
    // can use them without asking whether the caller gave them.
    if (!setup_.today) {
        setup_.today = [] { return QDate::currentDate(); };
    }
    if (!setup_.ask) {
        setup_.ask = ask_in_message_box;
    }
    if (setup_.settings_file.empty()) {
        setup_.settings_file = window_settings_file();
    }
    panekit::set_dark_blue_appearance();
    if (const QString problem = panekit::use_traditional_chinese_for_qt(); !problem.isEmpty()) {
        snagbook::log(snagbook::Level::warning, problem.toStdString());
    }
    // app_owner_ owns the main window and app is a plain pointer to it. The texts, timer and
    // shortcuts made with app as parent are deleted with it.
    app_owner_ = std::make_unique<MainWindow>();
    app = app_owner_.get();
    app->setWindowTitle("免用統一發票收據軟體");
    QGridLayout* grid = panekit::grid_of(app->contents());
    for (int column = 0; column < 3; ++column) {
        grid->setColumnStretch(column, 1);
    }
    grid->setSizeConstraint(QLayout::SetFixedSize);  // not resizable: the contents' natural size
    try {
        app->setWindowIcon(panekit::read_icon(resource("\\格式範本\\logo.ico")));
    } catch (const std::exception& error) {
        print_build_error(error);
    }
    // The order from here on matters. The bands and panels come first because the later steps
    // place widgets in them, the tables come before the code that asks them for their fields, and
    // the steps that find widgets by object name run once those widgets exist.
    build_bands_and_panels();
    build_header();
    build_status_line();

    entry_table = std::make_unique<Entry_Table>(panels[0]);
    entry_table->add_entry_name("商品名稱", 200);
    entry_table->add_entry_name("商品數量", 100);
    entry_table->add_entry_name("商品單價", 100);
    entry_table->add_entry_name("商品總額", 200, "disabled");
    entry_table->add_table(7);

    set_table = std::make_unique<panekit::Set_Table>(panels[5]);
    set_table->add_entry_name("買受人");
    set_table->add_entry_name("統一編號");

    // Must be set before build_buttons, which copies it into the 問號 button's options; assigned
    // later, that button would hold an empty function.
    button_event_005 = snagbook::try_except_log([this] { open_product_page(); });
    build_buttons();
    build_options();
    build_receipt_aids();
    // Needs the two texts that build_options creates for the stamp boxes.
    restore_stamp_choices();
    set_tab_order();
    set_keys();
    focus_ring_ = new FocusRing(app->contents());

    // The timer calls through the member aa, so the wrapped pass is looked up when the timer
    // fires.
    aa = snagbook::try_except_log([this] { refresh_pass(); });
    refresh_timer = new QTimer(app);
    // A single-shot timer fires once, 500 ms after this start, and fires again only if something
    // starts it again.
    refresh_timer->setSingleShot(true);
    QObject::connect(refresh_timer, &QTimer::timeout, app, [this] { aa(); });
    refresh_timer->start(kRefreshPeriodMs);
}

ReceiptWindow::~ReceiptWindow() = default;

QString ReceiptWindow::resource(std::string_view tail) const {
    return resource_path(setup_.module_folder, tail);
}

void ReceiptWindow::build_bands_and_panels() {
    // Makes a frame without a set size in the window's own grid. The bands fill four rows: FF
    // across row 0, AA and BB side by side in row 1, DD across row 2 and EE across row 3.
    auto band = [this](const char* name, GridCell cell) {
        Frame* frame = make_frame(app->contents(), 0, 0, "transparent");
        frame->setObjectName(name);
        panekit::place_in_grid(app->contents(), frame, cell);
        return frame;
    };
    FF = band("FF", GridCell(0, 0).span(2).padx({10, 5}).pady({10, 5}).sticky("nsew"));
    AA = band("AA", GridCell(1, 0).padx({10, 5}).pady({5, 0}).sticky("nsew"));
    BB = band("BB", GridCell(1, 1).padx({0, 10}).pady({5, 0}).sticky("nsew"));
    DD = band("DD", GridCell(2, 0).span(2).padx({10, 10}).pady({5, 0}).sticky("ew"));
    EE = band("EE", GridCell(3, 0).span(2).padx({10, 10}).pady({5, 10}).sticky("ew"));

    // Slots are filled out of order, and each panel needs its parent first: panels[5] lies inside
    // panels[1], so it can only follow it. Later code uses the slots by number, so a slot must
    // keep its meaning: 0 items, 1 and 5 buyer, 2 output, 3 status, 4 header.
    panels.fill(nullptr);
    panels[0] = make_frame(DD, 700, 300, "default");
    panekit::place_in_grid(DD, panels[0], GridCell(0, 0).sticky("new"));
    panels[1] = make_frame(AA, 395, 100, "default");
    panekit::place_in_grid(AA, panels[1], GridCell(0, 0).sticky("new"));
    panels[5] = make_frame(panels[1], 395, 100, "transparent");
    // This panel is placed by hand, 10 pixels in from the left and top of panels[1], not by a
    // grid.
    panels[5]->setGeometry(10, 10, 395, 100);
    panels[2] = make_frame(BB, 300, 100, "default");
    panekit::place_in_grid(BB, panels[2], GridCell(0, 0).sticky("new"));
    panels[3] = make_frame(EE, 700, 100, "default");
    panekit::place_in_grid(EE, panels[3], GridCell(0, 0).sticky("new"));
    panels[4] = make_frame(FF, 0, 10, "transparent");
    panekit::place_in_grid(FF, panels[4], GridCell(0, 0).sticky("nsew"));
    const char* names[] = {"item_panel",  "buyer_panel",  "output_panel",
                           "status_base", "header_panel", "buyer_inset"};
    // Names follow the slot number, not the order of creation. Every one of the six slots must be
    // filled by now, as each pointer is used without a test.
    for (int slot = 0; slot < 6; ++slot) {
        panels[slot]->setObjectName(names[slot]);
    }
}

void ReceiptWindow::build_header() {
    // One guarded block: a missing picture ends it, and the widgets made before stay.
    try {
        // If the second picture is missing, the first logo stays but the title below is not made
        // either, because the exception skips the rest of the block.
        QWidget* header = panels[4];
        auto* logo =
            header_picture(header, resource("\\格式範本\\logo.png"), {50, 50}, "logo", "軟體標誌");
        panekit::place_in_grid(header, logo, GridCell(0, 0).padx({0, 5}).sticky("w"));
        auto* text_logo = header_picture(header, resource("\\格式範本\\logo(僅文字).png"),
                                         {120, 30}, "logo(僅文字)", "軟體名稱標誌");
        panekit::place_in_grid(header, text_logo, GridCell(0, 1).padx({0, 15}).sticky("w"));
        auto* title = new QLabel("免用統一發票收據軟體", header);
        title->setObjectName("title");
        title->setFont(panekit::font("Microsoft JhengHei", 20, true));
        panekit::place_in_grid(header, title, GridCell(0, 2).sticky("nsew"));
    } catch (const std::exception& error) {
        print_build_error(error);
    }
}

void ReceiptWindow::build_status_line() {
    // A second, transparent panel over the status base takes slot 3; the base stays beneath.
    panels[3] = make_frame(EE, 0, 0, "transparent");
    // Only the new panel gets this name. The base was named status_base while it still held slot
    // 3, so this step has to follow build_bands_and_panels.
    panels[3]->setObjectName("status_line");
    panekit::place_in_grid(EE, panels[3], GridCell(0, 0).pady({0, 5}));
    // The same text total_status_text gives for a table without filled rows, so the first refresh
    // of an empty table changes nothing on show.
    mylabel_time_text = new panekit::ObservableText("總額0元", app);
    mylabel_time = new QLabel(panels[3]);
    mylabel_time->setObjectName("mylabel_time");
    mylabel_time->setAccessibleName("總額");
    panekit::bind_label(mylabel_time, mylabel_time_text);
    panekit::paint_colors(mylabel_time, kStatusFill, "white");
    mylabel_time->setFont(panekit::font("Microsoft JhengHei", 30, true));
    mylabel_time->setAlignment(Qt::AlignCenter);
    panekit::place_in_grid(panels[3], mylabel_time, GridCell(0, 0).sticky("nsew"));
}

void ReceiptWindow::build_buttons() {
    panekit::ButtonOptions output;
    output.button_name = "輸出單據";
    output.text = "輸出單據";
    output.size = kPictureButtonSize;
    output.button_event = [this] { button_event_001(); };
    output.padx = 50;
    output.pady = 10;
    output.sticky = "";
    output.width = 140;
    set_button.add_button(BB, output);

    // A picture button has no caption: `spoken` is what a screen reader says for it.
    struct PictureButton {
        const char* picture;
        const char* name;
        const char* spoken;
        std::function<void()> handler;
        panekit::Pad padx;
    };
    // The three buttons share one grid cell and are set apart by padding alone. Left and right
    // padding add up to 233 for each (178+55, 128+105, 78+155), so the cell asks for the same
    // width each time while the buttons sit 50 pixels apart: 問號, 日曆, 資料夾 from the left. Changing
    // one side means changing the other.
    const PictureButton pictures[] = {
        {"\\格式範本\\資料夾.png",
         "資料夾",
         "開啟收據資料夾",
         [this] { button_event_003(); },
         {178, 55}},
        {"\\格式範本\\日曆001.png",
         "日曆",
         "選擇收據日期",
         [this] { button_event_004(); },
         {128, 105}},
        {"\\格式範本\\問號001.png", "問號", "說明", button_event_005, {78, 155}},
    };
    for (const PictureButton& picture : pictures) {
        panekit::ButtonOptions options;
        options.image_path = resource(picture.picture);
        options.size = kPictureButtonSize;
        options.button_event = picture.handler;
        options.row = 0;
        options.column = 1;
        options.padx = picture.padx;
        options.fg_color = "transparent";
        QPushButton* button = set_button.add_button(FF, options);
        // set_tab_order and set_keys find the button by this name, so a change here must be made
        // there too.
        button->setObjectName(picture.name);
        button->setAccessibleName(picture.spoken);
    }
}

void ReceiptWindow::build_options() {
    // Starts as "on" to agree with 顯示日期, which Parameters sets to true.
    switch_var_001 = new panekit::ObservableText("on", app);
    panekit::ToggleOptions date_switch;
    date_switch.text = "日期";
    date_switch.variable = switch_var_001;
    date_switch.command = [this] { switch_event_001(); };
    date_switch.font = panekit::font("Microsoft JhengHei", 11, true);
    auto* control = panekit::make_switch(FF, date_switch);
    control->setObjectName("日期");
    panekit::place_in_grid(FF, control, GridCell(0, 1).padx({185, 0}).pady({40, 0}).sticky("w"));
    // No click has run the handler yet, so it is run once by hand for the starting state.
    switch_event_001();

    // The two stamp boxes share the status label's cell and are drawn over its right part.
    struct StampBox {
        // Points at the window's member, so the loop below can store the text it creates in
        // check_var_1 or check_var_2.
        panekit::ObservableText** variable;
        const char* text;
        const char* name;
        void (ReceiptWindow::*handler)();
        panekit::Pad pady;
    };
    const StampBox boxes[] = {
        {&check_var_1,
         "免用統一發票章",
         "免用統一發票章",
         &ReceiptWindow::checkbox_event_1,
         {0, 30}},
        {&check_var_2,
         "負責人章\u3000\u3000\u3000",
         "負責人章",
         &ReceiptWindow::checkbox_event_2,
         {30, 0}},
    };
    for (const StampBox& box : boxes) {
        *box.variable = new panekit::ObservableText(QString(), app);  // false: neither on nor off
        panekit::ToggleOptions options;
        options.text = box.text;
        options.variable = *box.variable;
        // The handler is copied into the lambda because boxes is a local array that is gone by the
        // time of a click; only the window itself is held by pointer.
        options.command = [this, handler = box.handler] { (this->*handler)(); };
        options.bg_color = kStatusFill;
        options.font = panekit::font("Microsoft JhengHei", 11, false);
        auto* check_box = panekit::make_check_box(panels[3], options);
        check_box->setObjectName(box.name);
        check_box->setAccessibleName(box.name);  // the caption's padding is not read out
        // Both boxes share this cell too: padding below lifts the first, padding above lowers the
        // second, so they stand one over the other. The 550 on the left moves them clear of the
        // middle, where the label centres its text.
        panekit::place_in_grid(panels[3], check_box, GridCell(0, 0).padx({550, 5}).pady(box.pady));
    }
}

// Beside the window's fixed layout, what keeps the receipt as the operator sees it: the
// receipt date a press prints, why a buyer number is wrong, the outcome of the last press, and
// 新收據 for the next customer.
void ReceiptWindow::build_receipt_aids() {
    receipt_date_label = new QLabel(FF);
    receipt_date_label->setObjectName("收據日期");
    receipt_date_label->setAccessibleName("收據日期");
    receipt_date_label->setFont(panekit::font("Microsoft JhengHei", 11, true));
    // The left padding of 78 is that of the 問號 button in the row above, so the date starts in line
    // with it.
    panekit::place_in_grid(FF, receipt_date_label, GridCell(1, 1).padx({78, 0}).sticky("w"));
    settle_receipt_date();

    buyer_number_problem = new QLabel(panels[5]);
    buyer_number_problem->setObjectName("統一編號_說明");
    buyer_number_problem->setFont(panekit::font("Microsoft JhengHei", 10, false));
    buyer_number_problem->setFixedHeight(18);
    panekit::paint_colors(buyer_number_problem, "transparent", "#ff8a80");
    panekit::place_in_grid(panels[5], buyer_number_problem, GridCell(2, 0).span(2).sticky("w"));
    // textChanged also fires when code changes the field, not just for typing, so clearing the
    // number updates the explanation as well. The label is the context object, so the connection
    // ends with it.
    QObject::connect(set_table->entry("統一編號"), &QLineEdit::textChanged, buyer_number_problem,
                     [this] { show_buyer_number_problem(); });

    outcome_line = std::make_unique<OutcomeLine>(
        EE, [this](const std::filesystem::path& pdf) { setup_.launcher->open_document(pdf); });
    // As wide as the status base, with wrapping on: a long reason makes the line taller instead of
    // widening the window, whose size follows its contents.
    outcome_line->label()->setFixedWidth(700);
    outcome_line->label()->setWordWrap(true);
    panekit::place_in_grid(EE, outcome_line->label(), GridCell(1, 0).pady({4, 0}).sticky("w"));

    panekit::ButtonOptions next;
    next.button_name = "新收據";
    next.text = "新收據";
    next.button_event = [this] { new_receipt(); };
    next.padx = panekit::Pad(0, 8);
    next.pady = panekit::Pad(0, 6);
    next.sticky = "se";
    next.width = 70;
    next.fg_color = "#3a3d40";
    set_button.add_button(BB, next)->setToolTip(
        "清除買受人、統一編號和品項，給下一位客人（Ctrl+N）");
}

// Works in two passes, first from the settings file to the boxes, then from the boxes to the
// receipt options. A choice that was not remembered leaves its box at the empty text, and the
// option keeps the false that Parameters gave it.
void ReceiptWindow::restore_stamp_choices() {
    const std::pair<panekit::ObservableText*, const char*> boxes[] = {
        {check_var_1, kExemptStampKey}, {check_var_2, kOwnerSealKey}};
    // The keys here name entries of the settings file; the second loop uses the receipt option
    // names for the same two boxes.
    for (const auto& [box, key] : boxes) {
        if (const auto shown = remembered_choice(setup_.settings_file, key)) {
            box->set(*shown ? "on" : "off");
        }
    }
    // As a click would: the options follow the boxes.
    for (const auto& [box, key] :
         {std::pair{check_var_1, "顯示免用統一發票章"}, std::pair{check_var_2, "顯示負責人章"}}) {
        if (box->get() == "on" || box->get() == "off") {
            // The comparison yields a bool, the type request_value expects for a flag; storing the
            // text "on" would not do.
            PP.parameters.at(key) = box->get() == "on";
        }
    }
}

// A box still in its neither state writes nothing, so an undecided box is not remembered as off. A
// failed write is only logged, and the choice still holds for this run.
void ReceiptWindow::remember_stamp_choice(const panekit::ObservableText& box, const char* key) {
    if (box.get() != "on" && box.get() != "off") {
        return;
    }
    if (!remember_choice(setup_.settings_file, key, box.get() == "on")) {
        snagbook::log(snagbook::Level::warning, "cannot keep the stamp choice in " +
                                                    setup_.settings_file.string() +
                                                    ": the next start shows the box as before");
    }
}

// Lists the fields in the order the operator fills them in: buyer, uniform number, then the item
// table row by row. set_tab_order and set_keys both use this list, so a new field added here joins
// both.
std::vector<QWidget*> ReceiptWindow::entry_fields() const {
    std::vector<QWidget*> fields = {set_table->entry("買受人"), set_table->entry("統一編號")};
    // The first column sets the number of rows, so the table must have at least one column by now.
    // The size test below lets another column be shorter.
    const std::size_t rows = entry_table->entry.at(entry_table->entry_name.front().name).size();
    for (std::size_t row = 0; row < rows; ++row) {
        for (const panekit::ColumnDeclaration& column : entry_table->entry_name) {
            const auto& cells = entry_table->entry.at(column.name);
            if (row < cells.size()) {
                // Only cells that hold a line edit are taken; a cell of another kind is passed
                // over.
                if (auto* const* edit = std::get_if<QLineEdit*>(&cells[row])) {
                    fields.push_back(*edit);
                }
            }
        }
    }
    return fields;
}

void ReceiptWindow::set_tab_order() {
    // The operator's way through a receipt: buyer, uniform number, then each item row across
    // its typed cells, the stamps, then the output button; the other controls after it.
    std::vector<QWidget*> chain = entry_fields();
    for (const char* name :
         {"免用統一發票章", "負責人章", "輸出單據", "新收據", "日期", "問號", "日曆", "資料夾"}) {
        // Found as a plain QWidget because the list mixes push buttons with the stamp boxes and
        // the date switch.
        chain.push_back(app->findChild<QWidget*>(name));
    }
    // Links neighbours: a, b, c gives a to b, then b to c. Writing i + 1 < size() instead of i <
    // size() - 1 keeps an empty chain from wrapping round to a huge count.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i], chain[i + 1]);
    }
}

void ReceiptWindow::set_keys() {
    std::vector<QAbstractButton*> buttons;
    for (const char* name : {"輸出單據", "新收據", "資料夾", "日曆", "問號"}) {
        // Looks for push buttons only, so each name listed must belong to one.
        buttons.push_back(app->findChild<QPushButton*>(name));
    }
    enter_keys_ =
        new EnterKeys(app, entry_fields(), app->findChild<QPushButton*>("輸出單據"), buttons);
    // Issue from anywhere in the window: Ctrl with Return, Enter or the keypad's Enter.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto* issue = new QShortcut(QKeySequence(keys), app);
        QObject::connect(issue, &QShortcut::activated, app, [this] {
            // Calls the same handler as the 輸出單據 button, so a change to issuing covers both ways.
            // It goes through run_callback because the shortcut does not pass through the button.
            panekit::run_callback([this] { button_event_001(); }, "shortcut");
        });
    }
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), app);
    QObject::connect(next, &QShortcut::activated, app,
                     [this] { panekit::run_callback([this] { new_receipt(); }, "shortcut"); });
}

// Blocks the caller in an event loop of its own, so a QApplication must already exist. closed is
// connected before the window is shown, so that a close cannot come before the loop listens for
// it.
void ReceiptWindow::run_until_closed() {
    QEventLoop loop;
    QObject::connect(app, &MainWindow::closed, &loop, &QEventLoop::quit);
    app->show();
    loop.exec();
}

// Takes references, so it is for a window with channel maps; the standalone window has neither.
// The end is announced twice, as an empty item in the "end" queue and as the "end" event, and
// "get_receipt" then gets an empty item in place of a request. A reader of either queue must
// therefore test for an empty item before using it.
void send_close_signals(channels::QueueMap& queues, channels::EventMap& events) {
    channels::channel(queues, "end").put(std::nullopt);
    channels::channel(events, "end").set();
    channels::channel(queues, "get_receipt").put(std::nullopt);
}

}  // namespace kestrune::window
