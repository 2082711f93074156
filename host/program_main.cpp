// kestrune-receipt's program file. It holds only the receipt window's start (a start without
// arguments, host/desktop/window_start.h), so that start loads nothing the window does not need
// to appear. Every start with arguments runs the program's verbs (host/main.cpp) from the module
// kestrune-receipt-parts.so (host/desktop/window_parts.h), which brings their libraries with it.
#include <filesystem>
#include <iostream>

#include "host/desktop/window_parts.h"
#include "host/desktop/window_start.h"
#include "host/platform/install_layout.h"

int main(int argc, char** argv) {
    using namespace kestrune::receipt;
    if (argc <= 1) {
        return start_receipt_window(argc, argv);
    }
    std::filesystem::path program;
    try {
        program = program_file();
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "kestrune-receipt: cannot find its own file: " << error.what() << std::endl;
        return 1;
    }
    return run_program_commands(program, argc, argv);
}
