// The queue file of the verbs that take --queue: read with care (a regular file of bounded size
// only) and handed to a Document with its template open.
#pragma once

#include <string>
#include <string_view>

#include "Docweave/document.h"

namespace docweave::tool {

// Parses the queue (every kind of entry, queue_json.h) before anything else, then opens
// `template_path` in `document` (a "C:/..." path mapped), sets the fill scope to everywhere when
// asked, and queues the entries.
void open_with_queue_file(Docweave::Document& document, std::string_view template_path,
                          std::string_view queue_path, bool everywhere);

}  // namespace docweave::tool
