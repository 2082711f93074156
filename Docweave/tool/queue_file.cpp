#include "Docweave/tool/queue_file.h"

#include <cstdint>

#include "Docweave/queue_json.h"
#include "Docweave/tool/input_file.h"

namespace docweave::tool {

namespace {

// A queue lists a few hundred settings; one this large is a mistake (or /dev/zero).
constexpr InputKind kQueueFile{"queue file", "a queue", std::uintmax_t{64} << 20};

}  // namespace

void open_with_queue_file(Docweave::Document& document, std::string_view template_path,
                          std::string_view queue_path, bool everywhere) {
    const auto queue = parse_queue(read_input_file(queue_path, kQueueFile));
    document.set_word_version_path("template", std::string(template_path));
    document.run_version("template");
    if (everywhere) {
        document.fill_scope = wordml::StoryScope::everywhere();
    }
    queue.queue_into(document);
}

}  // namespace docweave::tool
