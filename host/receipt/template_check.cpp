/*
 * Finds what a template lacks by comparing two lists: the placeholders named by the fills of a
 * full receipt, and the texts the template holds. The first list comes from receipt_fills itself,
 * so there is no second one to keep in step. missing_placeholders opens the template, gathers its
 * paragraph and cell texts, and looks for each placeholder as a plain substring.
 */
#include "host/receipt/template_check.h"

#include <algorithm>
#include <chrono>

#include "Docweave/docweave.h"
#include "host/platform/log_stream.h"
#include "host/platform/program_log.h"
#include "host/receipt/receipt_fills.h"
#include "host/receipt/template_cells.h"

namespace kestrune::receipt {

std::vector<std::string> receipt_placeholders() {
    // The fills of a receipt that shows everything name every placeholder.
    ReceiptContent content;
    // The date and number given here do not reach the result, as only the placeholder of each fill
    // is kept.
    content.date = std::chrono::year_month_day(std::chrono::year(2025), std::chrono::month(1),
                                               std::chrono::day(1));
    content.show_exempt_stamp = true;
    content.show_owner_seal = true;
    std::vector<std::string> placeholders;
    for (const TemplateFill& fill :
         receipt_fills(content, default_settings({}), "20250101-001", {})) {
        // Keeps the first place of a repeated placeholder; a std::set would lose the order of
        // filling.
        if (std::find(placeholders.begin(), placeholders.end(), fill.placeholder) ==
            placeholders.end()) {
            placeholders.push_back(fill.placeholder);
        }
    }
    return placeholders;
}

bool is_optional_placeholder(std::string_view placeholder) {
    return placeholder == "{{收據號碼}}";
}

std::vector<std::string> missing_placeholders(const std::filesystem::path& docx) {
    LogStream messages(log_warning);
    docweave::Docweave::Document document(messages);
    // These two calls open the template, which template_cells requires.
    document.set_word_version_path("template", docx.string());
    document.run_version("template", docx.parent_path().string() + "/");
    // The listing gives the paragraphs' accepted texts; the cells are read as filling reads
    // them, over the same stories.
    std::vector<std::string> texts = document.show_all_text();
    for (const TemplateCell& cell : template_cells(document)) {
        texts.insert(texts.end(), cell.lines.begin(), cell.lines.end());
    }
    std::vector<std::string> missing;
    for (const std::string& placeholder : receipt_placeholders()) {
        // One text must hold the placeholder whole; halves on two lines of a cell do not match
        // there.
        const bool found = std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.find(placeholder) != std::string::npos;
        });
        if (!found) {
            missing.push_back(placeholder);
        }
    }
    return missing;
}

}  // namespace kestrune::receipt
