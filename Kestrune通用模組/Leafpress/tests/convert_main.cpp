// leafpress_convert_for_tests IN.docx OUT.pdf: one conversion with a default converter, as any
// program using Leafpress makes it, for tests that need a second process. Prints the process id
// of its own office when it used one (the service could not serve it), else "service".
#include <iostream>

#include "leafpress/leafpress.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: leafpress_convert_for_tests IN.docx OUT.pdf\n";
        return 2;
    }
    try {
        leafpress::Leafpress converter;
        converter.convert(argv[1], argv[2]);
        const pid_t own = converter.office_pid();
        if (own > 0) {
            std::cout << own << '\n';
        } else {
            std::cout << "service\n";
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
