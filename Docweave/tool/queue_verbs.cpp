// docweave fill / docweave check: the settings queue from a JSON file applied to, or listed
// against, a template. Both read and check the whole queue before opening the template.
#include <iostream>
#include <optional>
#include <string>

#include "Docweave/docweave.h"
#include "Docweave/queue_json.h"
#include "Docweave/tool/output_target.h"
#include "Docweave/tool/queue_file.h"
#include "Docweave/tool/verbs.h"
#include "common/drive_path.h"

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

// A Document with the template open and the queue set.
void open_with_queue(Docweave::Document& document, const QueueArguments& arguments) {
    open_with_queue_file(document, arguments.template_path, arguments.queue_path,
                         arguments.everywhere);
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
    const auto markers = document.show_markers();
    document.show_execute_set(parsed->range);
    std::cout << check_dict_json(document, markers) << std::endl;
    return 0;
}

}  // namespace docweave::tool
