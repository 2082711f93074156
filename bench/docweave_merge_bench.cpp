// bench_docweave_merge: a mail merge of one-page letters, three ways, whole programs timed.
//
//   merge        `docweave merge` of LETTERS records (JSON lines) from one template;
//   fill         LETTERS `docweave fill` processes one after the other, one per letter (each
//                queue written beforehand, not timed);
//   docxtemplater one Node process filling the same template (【 】 as its delimiters) once per
//                record with docxtemplater + pizzip (bench/docxtemplater_merge.js; run through
//                bench/docweave_merge_bench.sh, which installs them; skipped when they are not
//                there);
// (first, in this process: the template opened and parsed vs copied, per letter), and, with
// PDFs, PDF_LETTERS of the same letters:
//   merge --pdf  `docweave merge --pdf` (two workers, so the service's two offices convert side by
//                side);
//   sequential   the same Word files converted one after the other through the service by one
//                converter (Leafpress, keep_active), as a loop of `fill --pdf` calls would.
// The service is this benchmark's own (a runtime folder in its scratch folder), started and
// warmed before either PDF run and stopped at the end. Prints the times and the ratios; goals:
// merge at least 5x docxtemplater, merge --pdf at least 1.7x the sequential conversions.
//
// Usage: bench/docweave_merge_bench.sh [BUILD] [LETTERS] [PDF_LETTERS]   (1000 and 100)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <leafpress/leafpress.h>

#include "Docweave/wordml/word_document.h"
#include "Docweave/wordml/xml_names.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace xml = docweave::wordml::xml;

// The letter: a page of text around six placeholders.
const std::vector<std::string> kLetter = {
    "編號：【編號】",
    "日期：【日期】",
    "【姓名】 先生／女士 鈞鑒：",
    "地址：【地址】",
    "感謝您長期以來對本公司的支持與愛護。依據雙方所訂契約，本期應付款項明細如下，敬請查照。",
    "本期應付金額：新臺幣【金額】元整。",
    "備註：【備註】",
    "如對上述款項有任何疑問，請於收到本函後十日內與本公司客服部聯絡，我們將竭誠為您服務。",
    "本函依公司規定以電腦列印，無須簽章即具效力。若您已繳清款項，請忽略本通知。",
    "此致",
    "敬禮",
    "股份有限公司 客服部 敬上"};

double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `argv` (standard output into `out`, standard error to /dev/null) and waits for it; throws
// unless it exits with 0.
void run(const std::vector<std::string>& argv, const fs::path& out = "/dev/null") {
    std::vector<char*> words;
    for (const auto& word : argv) {
        words.push_back(const_cast<char*>(word.c_str()));
    }
    words.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + argv[0] + " " + (argv.size() > 1 ? argv[1] : ""));
    }
}

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

void make_letter(const fs::path& base, const fs::path& file) {
    auto document = docweave::wordml::WordDocument::open(base);
    auto body = document.body().node();
    const auto& names = document.body().names();
    for (auto node = body.first_child(); node;) {
        const auto next = node.next_sibling();
        if (!xml::is(names, node, xml::kW, "sectPr")) {
            body.remove_child(node);
        }
        node = next;
    }
    for (const auto& text : kLetter) {
        document.body().add_paragraph().add_run(text);
    }
    document.save(file);
}

struct Letter {
    std::string number, date, name, address, amount, note;
};

Letter letter(int i) {
    const auto n = std::to_string(i);
    return {"A" + n,
            "2025年1月" + std::to_string(i % 28 + 1) + "日",
            "客戶" + n,
            "臺北市中正區重慶南路一段" + n + "號",
            std::to_string(1000 + i * 7),
            i % 3 == 0 ? "已逾期" : "無"};
}

std::string quote(const std::string& text) {
    return "\"" + text + "\"";  // the texts above hold no quote or backslash
}

std::string queue_json(const Letter& l) {
    const std::pair<const char*, const std::string*> values[] = {
        {"【編號】", &l.number},  {"【日期】", &l.date},   {"【姓名】", &l.name},
        {"【地址】", &l.address}, {"【金額】", &l.amount}, {"【備註】", &l.note}};
    std::string out = "[";
    for (const auto& [placeholder, value] : values) {
        out += (out.size() > 1 ? "," : "") + std::string("{\"old\":") + quote(placeholder) +
               ",\"new\":" + quote(*value) + "}";
    }
    return out + "]";
}

std::string data_json(const Letter& l) {
    return "{\"編號\":" + quote(l.number) + ",\"日期\":" + quote(l.date) +
           ",\"姓名\":" + quote(l.name) + ",\"地址\":" + quote(l.address) +
           ",\"金額\":" + quote(l.amount) + ",\"備註\":" + quote(l.note) + "}";
}

void stop_service(const fs::path& runtime) {
    std::ifstream pid_file(runtime / "kestrune" / "leafpress-service" / "pid");
    pid_t pid = -1;
    if (pid_file >> pid && pid > 0) {
        ::kill(pid, SIGTERM);
    }
}

// One row: its time, its rate, and how many times as long as the merge it took.
void print_row(const char* name, double seconds, int count, double merge) {
    std::printf("  %-34s %8.2f s  %7.1f per s  %6.2fx\n", name, seconds, count / seconds,
                seconds / merge);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int letters = argc > 1 ? std::atoi(argv[1]) : 1000;
        const int pdf_letters = argc > 2 ? std::atoi(argv[2]) : 100;
        const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
        const std::string tool = (bin / "docweave").string();
        const fs::path scratch =
            fs::temp_directory_path() / ("bench-docweave-merge-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        const fs::path letter_file = scratch / "letter.docx";
        make_letter(KESTRUNE_BENCH_LETTER_BASE, letter_file);

        std::string jsonl, data = "[";
        fs::create_directories(scratch / "queues");
        for (int i = 1; i <= letters; ++i) {
            const auto l = letter(i);
            jsonl += queue_json(l) + "\n";
            data += (i > 1 ? "," : "") + data_json(l);
            write(scratch / "queues" / (std::to_string(i) + ".json"), queue_json(l));
        }
        write(scratch / "records.jsonl", jsonl);
        write(scratch / "records.json", data + "]");

        // What each record starts from: the template opened and parsed, or a copy of it.
        const double opens = seconds_of([&] {
            for (int i = 0; i < letters; ++i) {
                docweave::wordml::WordDocument::open(letter_file);
            }
        });
        const auto parsed = docweave::wordml::WordDocument::open(letter_file);
        const double copies = seconds_of([&] {
            for (int i = 0; i < letters; ++i) {
                parsed.copy();
            }
        });
        std::printf("template: open and parse %.1f us, copy of the parsed template %.1f us\n",
                    opens * 1e6 / letters, copies * 1e6 / letters);
        std::printf("%d one-page letters, 6 placeholders each (%s)\n", letters, scratch.c_str());
        const double merge = seconds_of([&] {
            run({tool, "merge", letter_file.string(), "--records",
                 (scratch / "records.jsonl").string(), "--out-dir", (scratch / "merge").string()});
        });
        fs::create_directories(scratch / "fill");
        const double fill = seconds_of([&] {
            for (int i = 1; i <= letters; ++i) {
                const auto n = std::to_string(i);
                run({tool, "fill", letter_file.string(), "--queue",
                     (scratch / "queues" / (n + ".json")).string(), "--out",
                     (scratch / "fill" / (n + ".docx")).string()});
            }
        });
        std::printf("  %-34s %8s    %7s        %s\n", "", "wall", "letters", "time vs merge");
        print_row("docweave merge", merge, letters, merge);
        print_row("docweave fill, a process each", fill, letters, merge);

        const char* node_path = std::getenv("DOCXTEMPLATER_NODE_PATH");
        const char* script = std::getenv("DOCXTEMPLATER_SCRIPT");
        if (node_path && script) {
            ::setenv("NODE_PATH", node_path, 1);
            fs::create_directories(scratch / "docxtemplater");
            const double docxtemplater = seconds_of([&] {
                run({"node", script, letter_file.string(), (scratch / "records.json").string(),
                     (scratch / "docxtemplater").string()},
                    scratch / "docxtemplater.ms");
            });
            print_row("docxtemplater, one Node process", docxtemplater, letters, merge);
            std::printf("  merge vs docxtemplater: %.2fx (goal: at least 5x)\n",
                        docxtemplater / merge);
        } else {
            std::printf("  docxtemplater: skipped (run through bench/docweave_merge_bench.sh)\n");
        }

        // PDFs, through a service of the benchmark's own, warmed with one conversion first.
        const fs::path runtime = scratch / "run";
        fs::create_directories(runtime);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const auto first_letters = [&](int count) {
            std::string text;
            std::size_t at = 0;
            for (int i = 0; i < count; ++i) {
                const auto end = jsonl.find('\n', at);
                text += jsonl.substr(at, end - at + 1);
                at = end + 1;
            }
            return text;
        };
        write(scratch / "pdf-records.jsonl", first_letters(pdf_letters));
        {
            leafpress::Leafpress warm;
            warm.convert(scratch / "merge" / "0001.docx", scratch / "warm.pdf");
            warm.convert(scratch / "merge" / "0002.docx", scratch / "warm.pdf");
        }
        const double merge_pdf = seconds_of([&] {
            run({tool, "merge", letter_file.string(), "--records",
                 (scratch / "pdf-records.jsonl").string(), "--out-dir",
                 (scratch / "merge-pdf").string(), "--pdf", "--jobs", "2"});
        });
        fs::create_directories(scratch / "sequential");
        const double sequential = seconds_of([&] {
            leafpress::Leafpress converter;
            for (int i = 1; i <= pdf_letters; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "%04d", i);
                converter.convert(scratch / "merge" / (std::string(name) + ".docx"),
                                  scratch / "sequential" / (std::string(name) + ".pdf"));
            }
        });
        stop_service(runtime);
        std::printf("%d of them as PDFs through the service\n", pdf_letters);
        print_row("docweave merge --pdf --jobs 2", merge_pdf, pdf_letters, merge_pdf);
        print_row("sequential conversions", sequential, pdf_letters, merge_pdf);
        std::printf("  merge --pdf vs sequential conversions: %.2fx (goal: at least 1.7x)\n",
                    sequential / merge_pdf);
        fs::remove_all(scratch);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_docweave_merge: %s\n", error.what());
        return 1;
    }
}
