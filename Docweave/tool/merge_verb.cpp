// docweave merge: one template, many records, one document (and PDF) per record.
//
// The template is opened and parsed once (its stories read up front when --everywhere takes
// them); each record is filled on a copy of that parsed document (WordDocument::copy) through
// the same steps as `docweave fill --queue`, so a record's queue means what a fill's queue means.
// --jobs workers take the records in file order; each worker has its own converter, so with
// --pdf the office service's offices convert side by side.
//
// Standard output carries one JSON outcome line per record, in the order records finish:
//   {"record": 7, "line": 7, "status": "ok", "docx": "out/0007.docx", "pdf": "out/0007.pdf"}
//   {"record": 8, "line": 9, "status": "failed", "error": "line 9: queue is not valid JSON ..."}
//   {"record": 9, "line": 10, "status": "skipped", "docx": "out/0009.docx"}
// "messages" lists what the fill reported on the way (a picture that could not be placed, what
// the office's copy left out). A failure after the Word file was saved (the conversion) names
// the file it kept under "docx". Standard error carries the progress line when it is a terminal.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <leafpress/leafpress.h>
#include <nlohmann/json.hpp>

#include "Docweave/docweave.h"
#include "Docweave/local_path.h"
#include "Docweave/merge_names.h"
#include "Docweave/merge_records.h"
#include "Docweave/tool/input_file.h"
#include "Docweave/tool/merge_outputs.h"
#include "Docweave/tool/progress_line.h"
#include "Docweave/tool/verbs.h"
#include "common/command_line.h"
#include "common/drive_path.h"
#include "common/help_version.h"

namespace docweave::tool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kUsage =
    "merge TEMPLATE.docx --records FILE.jsonl|FILE.csv --out-dir DIR [--name PLACEHOLDER] "
    "[--pdf] [--jobs N] [--everywhere] [--resume]";
// Records files hold thousands of short queues; one past this is a mistake (or /dev/zero).
constexpr InputKind kRecordsFile{"records file", "a records file", std::uintmax_t{1} << 30};
constexpr unsigned kMaxJobs = 64;
// The default names have at least this many digits, so that they sort by number.
constexpr std::size_t kMinNumberWidth = 4;

constexpr std::string_view kMergeHelp =
    "usage: docweave merge TEMPLATE.docx --records FILE.jsonl|FILE.csv --out-dir DIR\n"
    "                      [--name PLACEHOLDER] [--pdf] [--jobs N] [--everywhere] [--resume]\n"
    "\n"
    "Fills TEMPLATE once per record and writes DIR/NAME.docx (and DIR/NAME.pdf with --pdf).\n"
    "The template is read once; each record is filled like `docweave fill --queue`.\n"
    "\n"
    "Records:\n"
    "  FILE.jsonl   one queue per line, as `docweave fill --queue` takes it:\n"
    "               [{\"old\": \"【姓名】\", \"new\": \"王小明\"}, ...]\n"
    "  FILE.csv     a header line naming the placeholders, then one record per line\n"
    "               (RFC 4180: quoted fields may hold commas, quotes as \"\" and line breaks)\n"
    "\n"
    "Options:\n"
    "  --name PLACEHOLDER  name each output by the record's value for PLACEHOLDER, made safe\n"
    "                      for a file name; default: the record's number, zero-padded (0001).\n"
    "                      A name that would leave DIR, or that an earlier record took, fails\n"
    "                      that record.\n"
    "  --pdf               also convert each document to PDF through the office service\n"
    "  --jobs N            fill (and convert) N records at a time (default: one per core)\n"
    "  --everywhere        fill headers, footers, notes and text boxes too\n"
    "  --resume            skip records whose outputs exist and are complete (a valid Word\n"
    "                      package, and PDF with --pdf); remove what a killed run left\n"
    "\n"
    "Output: one JSON line per record on standard output, e.g.\n"
    "  {\"record\":1,\"line\":1,\"status\":\"ok\",\"docx\":\"DIR/0001.docx\"}\n"
    "status is \"ok\", \"failed\" (with \"error\") or \"skipped\" (--resume). A record that\n"
    "fails does not stop the others. Progress goes to standard error when it is a terminal.\n"
    "Exit status: 0 when no record failed, 1 when one did, 2 for wrong arguments.\n";

struct MergeArguments {
    std::string template_path;
    std::string records_path;
    std::string out_dir;
    std::optional<std::string> name_placeholder;
    bool pdf = false;
    bool everywhere = false;
    bool resume = false;
    unsigned jobs = 0;  // 0: one per core
};

std::optional<unsigned> read_jobs(std::string_view text) {
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs) {
        return std::nullopt;
    }
    return jobs;
}

// TEMPLATE followed by the options in any order, or the exit status (after what is wrong and
// the usage line on stderr) when they do not fit kUsage.
std::variant<MergeArguments, int> read_arguments(VerbArguments arguments) {
    kestrune::CommandLine command_line("docweave merge",
                                       "usage: docweave " + std::string(kUsage) + '\n');
    MergeArguments out;
    std::optional<std::string> template_path, records_path, out_dir, jobs;
    command_line.operand(template_path);
    command_line.value("--records", "FILE", records_path);
    command_line.value("--out-dir", "DIR", out_dir);
    command_line.value("--name", "PLACEHOLDER", out.name_placeholder);
    command_line.value("--jobs", "number", jobs);
    command_line.flag("--pdf", out.pdf);
    command_line.flag("--everywhere", out.everywhere);
    command_line.flag("--resume", out.resume);
    if (const auto refused = command_line.parse(arguments)) {
        return *refused;
    }
    if (jobs) {
        const auto read = read_jobs(*jobs);
        if (!read) {
            return command_line.refuse("--jobs takes a whole number from 1 to " +
                                       std::to_string(kMaxJobs) + ", got \"" + *jobs + "\"");
        }
        out.jobs = *read;
    }
    if (!template_path || !records_path || !out_dir) {
        return command_line.refuse("TEMPLATE, --records and --out-dir are required");
    }
    out.template_path = std::move(*template_path);
    out.records_path = std::move(*records_path);
    out.out_dir = std::move(*out_dir);
    return out;
}

// What becomes of one record.
struct Job {
    const MergeRecord* record = nullptr;
    std::string name;   // the outputs' file name without extension
    std::string error;  // not empty: the record fails without being filled
};

// The value the record gives `placeholder` (its last entry for it, as Document::set keeps it).
std::optional<std::string> value_of(const MergeRecord& record, std::string_view placeholder) {
    std::optional<std::string> value;
    for (const auto& entry : record.queue.replacements) {
        if (entry.old_text == placeholder) {
            value = entry.new_text;
        }
    }
    return value;
}

// One job per record, named; a record whose name is refused or taken fails.
std::vector<Job> plan_jobs(const std::vector<MergeRecord>& records,
                           const std::optional<std::string>& name_placeholder) {
    std::size_t largest = 0;
    for (const auto& record : records) {
        largest = std::max(largest, record.number);
    }
    const std::size_t width = std::max(kMinNumberWidth, std::to_string(largest).size());
    std::vector<Job> jobs;
    std::map<std::string, std::size_t> taken;  // collision key -> record number
    for (const auto& record : records) {
        Job job;
        job.record = &record;
        if (!record.error.empty()) {
            job.error = record.error;
        } else if (!name_placeholder) {
            job.name = numbered_name(record.number, width);
        } else if (const auto value = value_of(record, *name_placeholder); !value) {
            job.error = "the record gives no value for the --name placeholder \"" +
                        *name_placeholder + "\"";
        } else {
            try {
                job.name = safe_file_name(*value);
            } catch (const DocweaveError& error) {
                job.error = std::string("--name: ") + error.what();
            }
        }
        if (job.error.empty()) {
            const auto [at, fresh] = taken.emplace(name_collision_key(job.name), record.number);
            if (!fresh) {
                job.error = "the name \"" + job.name + "\" is taken by record " +
                            std::to_string(at->second) + " already";
            }
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The outcome lines on stdout and the progress line on stderr, from any worker.
class Outcomes {
  public:
    Outcomes(std::size_t total, std::size_t done_already, bool progress) {
        if (progress) {
            progress_.emplace(std::cerr, total, done_already);
        }
    }

    void report(const Json& outcome, bool counts_as_done_here) {
        const std::lock_guard lock(mutex_);
        failed_ |= outcome.at("status") == "failed";
        std::cout << outcome.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n'
                  << std::flush;
        if (progress_ && counts_as_done_here) {
            progress_->advance();
        }
    }

    void finish() {
        const std::lock_guard lock(mutex_);
        if (progress_) {
            progress_->finish();
        }
    }

    bool any_failed() const { return failed_; }

  private:
    std::mutex mutex_;
    std::optional<ProgressLine> progress_;
    bool failed_ = false;
};

Json outcome_head(const MergeRecord& record, std::string_view status) {
    return Json{{"record", record.number}, {"line", record.line}, {"status", status}};
}

// Settings every record is filled with.
struct Fill {
    const wordml::WordDocument& parsed_template;
    wordml::StoryScope scope;
    bool pdf = false;
    const OutputFolder& folder;
};

// Fills one record on a copy of the template and writes its files; the outcome line.
Json fill_record(const Fill& fill, const Job& job,
                 const std::shared_ptr<leafpress::Leafpress>& converter) {
    const auto& record = *job.record;
    const std::string docx = job.name + ".docx";
    const std::string pdf = job.name + ".pdf";
    std::ostringstream messages;
    Json outcome = outcome_head(record, "ok");
    bool docx_saved = false;
    try {
        Docweave::Document document(messages);
        document.leafpress = converter;
        document.fill_scope = fill.scope;
        document.doc = fill.parsed_template.copy();
        record.queue.queue_into(document);
        document.execute_set();
        document.doc->save(fill.folder.local_file(docx));
        docx_saved = true;
        if (fill.pdf) {
            document.convert_to_pdf(fill.folder.local_file(docx), fill.folder.local_file(pdf));
        }
        outcome["docx"] = fill.folder.shown_file(docx);
        if (fill.pdf) {
            outcome["pdf"] = fill.folder.shown_file(pdf);
        }
    } catch (const std::exception& error) {
        outcome["status"] = "failed";
        if (docx_saved) {
            outcome["docx"] = fill.folder.shown_file(docx);
        }
        outcome["error"] = error.what();
    }
    std::vector<std::string> lines;
    std::istringstream written(messages.str());
    for (std::string line; std::getline(written, line);) {
        lines.push_back(line);
    }
    if (!lines.empty()) {
        outcome["messages"] = lines;
    }
    return outcome;
}

unsigned default_jobs() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, kMaxJobs);
}

}  // namespace

int run_merge(VerbArguments arguments) {
    if (std::ranges::any_of(arguments, kestrune::is_help_argument)) {
        std::cout << kMergeHelp;
        return 0;
    }
    const auto read = read_arguments(arguments);
    if (const int* refused = std::get_if<int>(&read)) {
        return *refused;
    }
    const auto* parsed = &std::get<MergeArguments>(read);
    const auto format = record_format_of(parsed->records_path);
    const auto records =
        read_merge_records(read_input_file(parsed->records_path, kRecordsFile), format);
    const auto scope = parsed->everywhere ? wordml::StoryScope::everywhere() : wordml::StoryScope{};
    auto parsed_template = wordml::WordDocument::open(local_path(parsed->template_path));
    // Read every story the fills visit now, so the copies hold them parsed.
    parsed_template.stories(scope);
    const auto folder = prepare_folder(parsed->out_dir);
    const auto jobs = plan_jobs(records, parsed->name_placeholder);
    if (parsed->resume) {
        std::set<std::string> outputs;
        for (const auto& job : jobs) {
            if (job.error.empty()) {
                outputs.insert(job.name + ".docx");
                if (parsed->pdf) {
                    outputs.insert(job.name + ".pdf");
                }
            }
        }
        sweep_leftovers(folder, outputs);
    }

    // Settled at once: records that cannot be filled, and (with --resume) those already done.
    std::vector<Json> settled;
    std::vector<const Job*> to_fill;
    for (const auto& job : jobs) {
        if (!job.error.empty()) {
            auto outcome = outcome_head(*job.record, "failed");
            outcome["error"] = job.error;
            settled.push_back(std::move(outcome));
        } else if (parsed->resume && is_complete_docx(folder.local_file(job.name + ".docx")) &&
                   (!parsed->pdf || is_complete_pdf(folder.local_file(job.name + ".pdf")))) {
            auto outcome = outcome_head(*job.record, "skipped");
            outcome["docx"] = folder.shown_file(job.name + ".docx");
            if (parsed->pdf) {
                outcome["pdf"] = folder.shown_file(job.name + ".pdf");
            }
            settled.push_back(std::move(outcome));
        } else {
            to_fill.push_back(&job);
        }
    }

    Outcomes outcomes(jobs.size(), settled.size(), ::isatty(STDERR_FILENO) == 1);
    for (const auto& outcome : settled) {
        outcomes.report(outcome, false);
    }
    const Fill fill{parsed_template, scope, parsed->pdf, folder};
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // One converter per worker: a converter converts one document at a time.
        const auto converter = std::make_shared<leafpress::Leafpress>();
        for (std::size_t at = next++; at < to_fill.size(); at = next++) {
            outcomes.report(fill_record(fill, *to_fill[at], converter), true);
        }
    };
    const auto workers = static_cast<unsigned>(
        std::min<std::size_t>(parsed->jobs ? parsed->jobs : default_jobs(), to_fill.size()));
    {
        std::vector<std::jthread> threads;
        for (unsigned i = 1; i < workers; ++i) {
            threads.emplace_back(work);
        }
        if (workers > 0) {
            work();
        }
    }
    outcomes.finish();
    return outcomes.any_failed() ? 1 : 0;
}

}  // namespace docweave::tool
