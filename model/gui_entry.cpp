// The module's exported entry function.
#include <QApplication>
#include <memory>
#include <stdexcept>

#include "model/gui_entry.h"
#include "model/receipt_window.h"
#include "model/resources.h"

extern "C" __attribute__((visibility("default"))) void GUI(
    kestrune::channels::QueueMap* Queue_All_variable,
    kestrune::channels::EventMap* Event_All_variable) {
    using namespace kestrune::window;
    // QApplication keeps references to argc and argv for as long as it lives, so they are static,
    // not temporaries.
    static int argc = 1;
    static char program[] = "receipt-window";
    static char* argv[] = {program, nullptr};
    std::unique_ptr<QApplication> own_application;
    if (QCoreApplication::instance() == nullptr) {
        own_application = std::make_unique<QApplication>(argc, argv);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        // Qt allows one application object per process, so a QApplication cannot be added beside
        // an existing core one.
        throw std::logic_error("the receipt window needs a QApplication, not a core application");
    }
    {
        // This block destroys the window before the close signals go out, and while the
        // QApplication still exists. An exception leaving it skips the signals.
        WindowSetup setup;
        setup.queues = Queue_All_variable;
        setup.events = Event_All_variable;
        setup.module_folder = picture_root();
        ReceiptWindow window(std::move(setup));
        window.run_until_closed();
    }
    if (Queue_All_variable != nullptr) {
        send_close_signals(*Queue_All_variable, *Event_All_variable);
    }
}
