// sealwright: the Sealwright operations for scripts. Texts come on standard input, results go
// to standard output (one line), keys only ever come from files, errors go to standard error
// with exit status 1 (2 for a wrong command line).
#include "Sealwright/sealwright.h"
#include "Sealwright/secret.h"
#include "Sealwright/tool/tool_io.h"
#include "common/command_line.h"
#include "common/help_version.h"
#include "common/standard_streams.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

using sealwright::Sealwright;
using sealwright::SecretBytes;
using Options = std::map<std::string, std::string>;  // "--private" -> its file

struct Verb {
    const char* name;
    std::vector<std::string> options;  // all required
    const char* summary;
    // Runs the verb; returns the result line for standard output, if the verb has one.
    std::function<std::optional<std::string>(const Sealwright&, const Options&)> run;
};

SecretBytes key_from(const Options& options, const std::string& option) {
    return SecretBytes(sealwright::tool::read_key_file(options.at(option)));
}

SecretBytes input_text() {
    return SecretBytes(sealwright::tool::read_input_text());
}

const std::vector<Verb>& verbs() {
    static const std::vector<Verb> table = {
        {"keygen",
         {"--private", "--public"},
         "write a new RSA-2048 key pair (private key file owner-only)",
         [](const Sealwright& s, const Options& o) -> std::optional<std::string> {
             auto pair = s.generate_key_pair();
             SecretBytes private_pem(std::move(pair.private_key));
             sealwright::tool::write_new_key_files(o.at("--private"), private_pem.view(),
                                                   o.at("--public"), pair.public_key);
             return std::nullopt;
         }},
        {"rsa-encrypt",
         {"--public"},
         "text on stdin -> RSA token",
         [](const Sealwright& s, const Options& o) -> std::optional<std::string> {
             return s.SHA256_public_key_encryption(key_from(o, "--public").view(),
                                                   input_text().view());
         }},
        {"rsa-decrypt",
         {"--private"},
         "RSA token on stdin -> text",
         [](const Sealwright& s, const Options& o) -> std::optional<std::string> {
             return s.SHA256_private_key_decrypt(key_from(o, "--private").view(),
                                                 input_text().view());
         }},
        {"aes-encrypt",
         {"--key-file"},
         "text on stdin -> AES token",
         [](const Sealwright& s, const Options& o) -> std::optional<std::string> {
             return s.AES_encryption(key_from(o, "--key-file").view(), input_text().view());
         }},
        {"aes-decrypt",
         {"--key-file"},
         "AES token on stdin -> text",
         [](const Sealwright& s, const Options& o) -> std::optional<std::string> {
             return s.AES_decrypt(key_from(o, "--key-file").view(), input_text().view());
         }},
        {"encrypt",
         {"--key-file"},
         "text or number on stdin -> AES token (encryption)",
         [](const Sealwright& s, const Options& o) -> std::optional<std::string> {
             return s.encryption(key_from(o, "--key-file").view(), input_text().view());
         }},
        {"decrypt",
         {"--key-file", "--private"},
         "RSA token holding an AES token on stdin -> text",
         [](const Sealwright& s, const Options& o) -> std::optional<std::string> {
             return s.decrypt(key_from(o, "--key-file").view(), key_from(o, "--private").view(),
                              input_text().view());
         }},
    };
    return table;
}

void print_usage(std::ostream& out) {
    out << "usage: sealwright VERB OPTIONS < input > output\n"
           "       sealwright --help | --version\n"
           "Keys are read from files only: PEM files for RSA, a file of exactly 16, 24 or 32\n"
           "raw bytes for AES. Standard input loses one final line ending; results end in one.\n";
    for (const auto& verb : verbs()) {
        out << "  " << verb.name;
        for (const auto& option : verb.options) {
            out << ' ' << option << " FILE";
        }
        out << "\n      " << verb.summary << '\n';
    }
}

std::string usage_text() {
    std::ostringstream text;
    print_usage(text);
    return text.str();
}

// The verb's files, read from the words after it (argv[0] is the verb); or the exit status 2 (after
// the problem and the usage on standard error) when they are not the verb's options, each once.
std::variant<Options, int> read_options(const Verb& verb, int argc, char** argv) {
    kestrune::CommandLine command_line("sealwright", usage_text());
    std::vector<std::optional<std::string>> files(verb.options.size());
    for (std::size_t i = 0; i < verb.options.size(); ++i) {
        command_line.value(verb.options[i], "FILE", files[i]);
    }
    if (const auto refused = command_line.parse(argc, argv)) {
        return *refused;
    }
    Options options;
    for (std::size_t i = 0; i < verb.options.size(); ++i) {
        if (!files[i]) {
            return command_line.refuse(std::string(verb.name) + " needs " + verb.options[i] +
                                       " FILE");
        }
        options.emplace(verb.options[i], std::move(*files[i]));
    }
    return options;
}

int run(int argc, char** argv) {
    // --help answers whatever follows it; --version only alone.
    if (argc == 2 || (argc > 2 && kestrune::is_help_argument(argv[1]))) {
        if (const auto answered =
                kestrune::answer_help_or_version(argv[1], "sealwright", print_usage)) {
            return *answered;
        }
    }
    const std::string_view name = argc >= 2 ? argv[1] : "";
    const auto& table = verbs();
    const auto verb =
        std::find_if(table.begin(), table.end(), [&](const Verb& v) { return name == v.name; });
    if (argc < 2 || verb == table.end()) {
        return kestrune::CommandLine("sealwright", usage_text())
            .refuse(argc < 2 ? std::string("no verb given")
                             : "unknown verb \"" + std::string(name) + "\"");
    }
    const auto read = read_options(*verb, argc - 1, argv + 1);
    if (const int* refused = std::get_if<int>(&read)) {
        return *refused;
    }
    try {
        // The provider-version warning goes to stderr: stdout carries only the result.
        const Sealwright sealwright(std::cerr);
        if (auto output = verb->run(sealwright, std::get<Options>(read))) {
            SecretBytes result(std::move(*output));
            std::cout.write(result.data(), static_cast<std::streamsize>(result.size()));
            std::cout << '\n';
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "sealwright: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return kestrune::finish_standard_output("sealwright", run(argc, argv));
}
