/*
 * Lists the print server's destinations and submits PDFs to them. A print first checks the file,
 * then has ready_destination() look the printer up and refuse one that is stopped or not accepting
 * jobs, and only then sends the job. Failures on that path become a PrintError with a readable
 * reason, while the listing shows a failure only as an empty result. What libcups allocates is
 * freed here, the destinations through Destination.
 */
#include "host/print/cups_printing.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <system_error>

namespace kestrune::receipt {

namespace {

// A5 in the media names of IPP (PWG 5101.1), landscape as IPP's orientation-requested enum.
constexpr const char* kMedia = "iso_a5_148x210mm";
constexpr const char* kLandscape = "4";

// The deleter carries the count because cupsFreeDests() needs the length of the array: 1 for a
// single named destination, the returned count for a whole list.
struct DestinationsFree {
    int count;
    void operator()(cups_dest_t* destinations) const { cupsFreeDests(count, destinations); }
};
using Destination = std::unique_ptr<cups_dest_t, DestinationsFree>;

// An option that is absent reads as empty, so a destination that doesn't report its state counts
// as neither stopped nor refusing.
std::string option_of(const cups_dest_t& destination, const char* name) {
    const char* value = cupsGetOption(name, destination.num_options, destination.options);
    return value != nullptr ? value : "";
}

std::string in_quotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// What the printer's operator or the printer says about its state ("Paused by 王小明", "Out of
// paper"), else its state reasons ("paused", "media-empty"); asked for only when it does not
// print, since the destination's options do not carry it.
std::string why_not_printing(const cups_dest_t& destination) {
    const std::string reasons = option_of(destination, "printer-state-reasons");
    const std::string uri = option_of(destination, "printer-uri-supported");
    std::string message;
    if (!uri.empty()) {
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-state-message");
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");  // frees the request
        // The response is null when the request got no answer. ippFindAttribute() and ippDelete()
        // both accept null, so the message just stays empty and the state reasons are used.
        ipp_attribute_t* found = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
        if (found != nullptr && ippGetString(found, 0, nullptr) != nullptr) {
            message = ippGetString(found, 0, nullptr);
        }
        ippDelete(response);
    }
    // "none" is IPP's keyword for having no reasons; it becomes empty so that no error ends in
    // "(none)".
    return !message.empty() ? message : reasons == "none" ? "" : reasons;
}

// The destination `printer` names (empty: the default printer), checked to take a job now.
Destination ready_destination(const std::string& printer) {
    Destination destination(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.empty() ? nullptr : printer.c_str(), nullptr),
        DestinationsFree{1});
    if (!destination) {
        const std::string why = cupsLastErrorString();
        // Not found, or no error at all, means the lookup itself worked but gave no printer; any
        // other status is reported as trouble with the server.
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND || cupsLastError() == IPP_STATUS_OK) {
            throw PrintError(printer.empty() ? "no default printer is set (" + why + ")"
                                             : "the printer " + in_quotes(printer) +
                                                   " does not exist (" + why + ")");
        }
        throw PrintError("the print server cannot be asked for the printer " +
                         (printer.empty() ? std::string("(the default)") : in_quotes(printer)) +
                         ": " + why);
    }
    const std::string name = destination->name;
    // Options hold text, so the state is compared with the enum's number written in decimal.
    const bool stopped =
        option_of(*destination, "printer-state") == std::to_string(IPP_PSTATE_STOPPED);
    const bool refusing = option_of(*destination, "printer-is-accepting-jobs") == "false";
    // The extra request to the server is made only for a printer about to be rejected. With the
    // reason "media-empty" and no message, the error ends in " (media-empty)"; with neither,
    // nothing is added.
    std::string message = stopped || refusing ? why_not_printing(*destination) : "";
    message = message.empty() ? "" : " (" + message + ")";
    // Tested before refusing, so a printer that is both is reported as stopped.
    if (stopped) {
        throw PrintError("the printer " + in_quotes(name) + " is stopped" + message);
    }
    if (refusing) {
        throw PrintError("the printer " + in_quotes(name) + " does not accept jobs" + message);
    }
    return destination;
}

}  // namespace

std::vector<PrinterDestination> printer_destinations() {
    cups_dest_t* list = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list);
    // Frees the list on every way out; the entries returned hold their own copies of the strings.
    const Destination owned(list, DestinationsFree{count});
    std::vector<PrinterDestination> destinations;
    for (int i = 0; i < count; ++i) {
        if (list[i].instance != nullptr) {
            continue;  // lpoptions instances of a printer: the printer itself is listed
        }
        destinations.push_back(
            {list[i].name, option_of(list[i], "printer-info"), list[i].is_default != 0});
    }
    std::sort(destinations.begin(), destinations.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return destinations;
}

PrintJob print_pdf(const std::string& printer, const std::filesystem::path& pdf,
                   const std::string& title) {
    std::error_code error;
    // With an error code this overload doesn't throw: a path that cannot be examined is reported
    // as missing too, before the server is asked anything.
    if (!std::filesystem::is_regular_file(pdf, error)) {
        throw PrintError("the receipt's PDF " + pdf.string() + " is missing");
    }
    const Destination destination = ready_destination(printer);
    cups_option_t* options = nullptr;
    int count = 0;
    // cupsAddOption() returns the new count and may move the array, so each call needs the count
    // and pointer left by the one before.
    count = cupsAddOption("media", kMedia, count, &options);
    count = cupsAddOption("orientation-requested", kLandscape, count, &options);
    count = cupsAddOption("copies", "1", count, &options);
    count = cupsAddOption("document-format", CUPS_FORMAT_PDF, count, &options);
    // Uses the name found, not `printer`, which is empty when the default was asked for.
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, destination->name, pdf.c_str(), title.c_str(),
                                   count, options);
    cupsFreeOptions(count, options);
    // libcups returns job id 0 on failure.
    if (job <= 0) {
        throw PrintError("the printer " + in_quotes(destination->name) + " refused " +
                         pdf.string() + ": " + cupsLastErrorString());
    }
    return {destination->name, job};
}

}  // namespace kestrune::receipt
