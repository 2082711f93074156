#include "table_output_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "Docweave/wordml/word_document.h"

extern char** environ;

namespace docweave::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "docweave-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder under " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(path_))
        if (entry.is_regular_file())
            out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

fs::path grid_template() {
    return fs::path(KESTRUNE_TEST_DATA) / "table-template.docx";
}
fs::path no_grid_template() {
    return fs::path(KESTRUNE_TEST_DATA) / "table-template-no-grid.docx";
}

void write_png(const fs::path& file, int width, int height) {
    const std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3, 0x80);
    if (!stbi_write_png(file.c_str(), width, height, 3, pixels.data(), width * 3))
        throw std::runtime_error("cannot write the picture " + file.string());
}

std::string stdout_of(const std::function<void()>& call) {
    ::testing::internal::CaptureStdout();
    try {
        call();
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
    return ::testing::internal::GetCapturedStdout();
}

namespace {

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ProgramResult run_program(const std::vector<std::string>& argv) {
    ScratchFolder streams;
    const auto out_file = streams.path() / "out", err_file = streams.path() / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT, 0600);
    std::vector<char*> args;
    for (const auto& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_all(out_file), read_all(err_file)};
}

std::string pdf_page_text(const fs::path& pdf, int page) {
    const auto number = std::to_string(page);
    const auto result = run_program({"pdftotext", "-f", number, "-l", number, pdf.string(), "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

int pdf_page_count(const fs::path& pdf) {
    const auto result = run_program({"pdfinfo", pdf.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("Pages:"))
            return std::stoi(line.substr(6));
    return -1;
}

std::string saved_body_xml(const fs::path& docx) {
    auto document = wordml::WordDocument::open(docx);
    std::ostringstream out;
    document.body().node().print(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace docweave::testing
