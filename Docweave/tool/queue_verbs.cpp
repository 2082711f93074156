// docweave fill / docweave check: the settings queue from a JSON file applied to, or listed
// against, a template. Both read and check the whole queue before opening the template.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Docweave/docweave.h"
#include "Docweave/queue_json.h"
#include "Docweave/tool/output_target.h"
#include "Docweave/tool/verbs.h"
#include "common/drive_path.h"
#include "common/file_kind.h"

namespace docweave::tool {

namespace {

struct QueueArguments {
    std::string_view template_path;
    std::string_view queue_path;
    std::optional<std::string_view> out_path;
    bool range = false;
    bool pdf = false;         // fill: also OUT.pdf
    bool everywhere = false;  // headers, footers, notes and text boxes too
};

// TEMPLATE followed by the options in any order; nullopt (after a usage line on stderr) when
// they do not fit `usage`.
std::optional<QueueArguments> read_arguments(VerbArguments arguments, bool is_fill,
                                             std::string_view usage) {
    QueueArguments out;
    bool have_template = false, have_queue = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto word = arguments[i];
        if (word == "--queue" && i + 1 < arguments.size()) {
            out.queue_path = arguments[++i];
            have_queue = true;
        } else if (is_fill && word == "--out" && i + 1 < arguments.size()) {
            out.out_path = arguments[++i];
        } else if (is_fill && word == "--pdf") {
            out.pdf = true;
        } else if (!is_fill && word == "--range") {
            out.range = true;
        } else if (word == "--everywhere") {
            out.everywhere = true;
        } else if (!have_template && !word.starts_with("--")) {
            out.template_path = word;
            have_template = true;
        } else {
            std::cerr << "usage: docweave " << usage << '\n';
            return std::nullopt;
        }
    }
    if (!have_template || !have_queue || (is_fill && !out.out_path)) {
        std::cerr << "usage: docweave " << usage << '\n';
        return std::nullopt;
    }
    return out;
}

// A queue lists a few hundred settings; one this large is a mistake (or /dev/zero).
constexpr std::uintmax_t kMaxQueueSize = std::uintmax_t{64} << 20;

// The queue file's text. Only a regular file of at most kMaxQueueSize bytes is read: a FIFO, a
// device or a folder is refused before anything is read from it, and so is a larger file.
std::string read_file(std::string_view path) {
    const std::string what = "the queue file " + std::string(path);
    // Non-blocking: opening a FIFO must not wait for a writer before it is refused.
    const int fd =
        ::open(kestrune::map_drive_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw DocweaveError("cannot read " + what + ": " + std::strerror(errno));
    }
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* open) {
        ::close(*open);
        delete open;
    });
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw DocweaveError("cannot read " + what + ": " + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        throw DocweaveError("cannot read " + what + ": it is " +
                            kestrune::file_kind(status.st_mode) + ", not a regular file");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > kMaxQueueSize) {
        throw DocweaveError("cannot read " + what + ": it holds " + std::to_string(status.st_size) +
                            " bytes, more than the " + std::to_string(kMaxQueueSize) +
                            " a queue may have");
    }
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t read = ::read(fd, text.data() + got, text.size() - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw DocweaveError("cannot read " + what + ": " + std::strerror(errno));
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    if (got > static_cast<std::size_t>(status.st_size)) {
        throw DocweaveError("cannot read " + what + ": it grew while it was read");
    }
    text.resize(got);
    return text;
}

// A Document with the template open and the queue set.
void open_with_queue(Docweave::Document& document, const QueueArguments& arguments) {
    const auto queue = parse_queue_json(read_file(arguments.queue_path));
    document.set_word_version_path("template", std::string(arguments.template_path));
    document.run_version("template");
    if (arguments.everywhere) {
        document.fill_scope = wordml::StoryScope::everywhere();
    }
    for (const auto& entry : queue) {
        document.set(entry.old_text, entry.new_text, entry.options);
    }
}

}  // namespace

int run_fill(VerbArguments arguments) {
    const auto parsed = read_arguments(
        arguments, true,
        "fill TEMPLATE.docx --queue QUEUE.json --out OUT.docx [--pdf] [--everywhere]");
    if (!parsed) {
        return 2;
    }
    // Its messages are what it reports: the picture lines and "[完成！] OUT.pdf".
    Docweave::Document document(std::cout);
    open_with_queue(document, *parsed);
    document.execute_set();
    if (parsed->pdf) {
        // Through output: OUT.docx saved, then converted to OUT.pdf beside it.
        const auto target = split_output_path(*parsed->out_path);
        document.save_path = target.save_path;
        document.output(target.name, true);
    } else {
        document.doc->save(kestrune::map_drive_path(*parsed->out_path));
    }
    return 0;
}

int run_check(VerbArguments arguments) {
    const auto parsed = read_arguments(
        arguments, false, "check TEMPLATE.docx --queue QUEUE.json [--range] [--everywhere]");
    if (!parsed) {
        return 2;
    }
    // Standard output carries the JSON alone.
    Docweave::Document document(std::cerr);
    open_with_queue(document, *parsed);
    document.show_execute_set(parsed->range);
    std::cout << check_dict_json(document) << std::endl;
    return 0;
}

}  // namespace docweave::tool
