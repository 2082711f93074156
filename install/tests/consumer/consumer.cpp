// consumer TEMPLATE.docx: opens the .docx with Docweave and prints its paragraphs, then sends a
// large number through a Sealwright AES token and back. Includes only the installed headers.
#include <Docweave/docweave.h>
#include <Sealwright/sealwright.h>

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: consumer TEMPLATE.docx\n";
        return 2;
    }
    try {
        const docweave::Docweave module;
        std::cout << "docweave " << module.__version__ << '\n';
        auto document = docweave::wordml::WordDocument::open(argv[1]);
        for (const auto& paragraph : document.body().paragraphs()) {
            std::cout << paragraph.text() << '\n';
        }

        const sealwright::Sealwright sealwright(std::cerr);
        const std::string key = "0123456789abcdef";
        const std::string token =
            sealwright.encryption(key, mpz_class("123456789012345678901234567890"));
        std::cout << "sealwright " << sealwright.AES_decrypt(key, token) << '\n';
    } catch (const std::exception& error) {
        std::cerr << "consumer: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
