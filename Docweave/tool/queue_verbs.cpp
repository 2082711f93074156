// docweave fill / docweave check: the settings queue from a JSON file applied to, or listed
// against, a template. Both read and check the whole queue before opening the template.
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "Docweave/docweave.h"
#include "Docweave/queue_json.h"
#include "Docweave/tool/output_target.h"
#include "Docweave/tool/queue_file.h"
#include "Docweave/tool/verbs.h"
#include "common/command_line.h"
#include "common/drive_path.h"

namespace docweave::tool {

namespace {

struct QueueArguments {
    std::string template_path;
    std::string queue_path;
    std::optional<std::string> out_path;
    bool range = false;
    bool pdf = false;         // fill: also OUT.pdf
    bool everywhere = false;  // headers, footers, notes and text boxes too
};

// TEMPLATE followed by the options in any order, or the exit status (after the problem
// and the usage line on stderr) when they do not fit `usage`.
std::variant<QueueArguments, int> read_arguments(VerbArguments arguments, bool is_fill,
                                                 std::string_view usage) {
    const std::string verb(usage.substr(0, usage.find(' ')));
    kestrune::CommandLine command_line("docweave " + verb,
                                       "usage: docweave " + std::string(usage) + '\n');
    QueueArguments out;
    std::optional<std::string> template_path, queue_path;
    command_line.operand(template_path);
    command_line.value("--queue", "QUEUE.json", queue_path);
    command_line.flag("--everywhere", out.everywhere);
    if (is_fill) {
        command_line.value("--out", "OUT.docx", out.out_path);
        command_line.flag("--pdf", out.pdf);
    } else {
        command_line.flag("--range", out.range);
    }
    if (const auto refused = command_line.parse(arguments)) {
        return *refused;
    }
    if (!template_path || !queue_path || (is_fill && !out.out_path)) {
        return command_line.refuse(is_fill ? "TEMPLATE, --queue and --out are required"
                                           : "TEMPLATE and --queue are required");
    }
    out.template_path = std::move(*template_path);
    out.queue_path = std::move(*queue_path);
    return out;
}

// A Document with the template open and the queue set.
void open_with_queue(Docweave::Document& document, const QueueArguments& arguments) {
    open_with_queue_file(document, arguments.template_path, arguments.queue_path,
                         arguments.everywhere);
}

}  // namespace

int run_fill(VerbArguments arguments) {
    const auto read = read_arguments(
        arguments, true,
        "fill TEMPLATE.docx --queue QUEUE.json --out OUT.docx [--pdf] [--everywhere]");
    if (const int* refused = std::get_if<int>(&read)) {
        return *refused;
    }
    const auto* parsed = &std::get<QueueArguments>(read);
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
    const auto read = read_arguments(
        arguments, false, "check TEMPLATE.docx --queue QUEUE.json [--range] [--everywhere]");
    if (const int* refused = std::get_if<int>(&read)) {
        return *refused;
    }
    const auto* parsed = &std::get<QueueArguments>(read);
    // Standard output carries the JSON alone.
    Docweave::Document document(std::cerr);
    open_with_queue(document, *parsed);
    const auto markers = document.show_markers();
    document.show_execute_set(parsed->range);
    std::cout << check_dict_json(document, markers) << std::endl;
    return 0;
}

}  // namespace docweave::tool
