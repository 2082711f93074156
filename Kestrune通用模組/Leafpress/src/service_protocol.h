// What the Leafpress library and the user's office service (leafpress-service) say to each other.
//
// One Unix socket of whole messages (message_socket.h) in the service's folder
// (service_folder.h). Each message is one UTF-8 text:
//
//   greeting  service -> "LEAFPRESS 1 <pid>"   sent at once to a caller of the service's own
//                                               user; the protocol's version and the service's
//                                               process id. A caller of another user (checked
//                                               with SO_PEERCRED) is closed without a word.
//   request   caller  -> "CONVERT"              two descriptors attached: the Word document open
//                                               for reading and the PDF's file open for writing
//                                               (normally the caller's temporary file)
//   taken     service -> "TAKEN <office pid>"   an office has the document
//   reply     service -> "OK"                   the PDF's bytes are in the file, from its start
//             service -> "ERR <text>"           the office refused the document or took too long
//                                               with it: the caller reports <text>
//             service -> "FAIL <text>"          the service could not convert (no office would
//                                               start, the office died): the caller converts by
//                                               itself
//   stop      caller  -> "STOP"                 the service takes no new callers, answers the
//             service -> "STOPPING"             requests in hand, ends its offices and exits
//
// A caller sends one request at a time and may send several on one connection. The service
// never opens the caller's paths: it reads and writes through the descriptors, so a caller in
// another mount namespace (a private /tmp) or with other groups is served all the same. While
// any caller is connected the service is not idle.
#pragma once

#include <string_view>

namespace leafpress::protocol {

constexpr std::string_view kGreeting = "LEAFPRESS 1 ";
constexpr std::string_view kConvert = "CONVERT";
constexpr std::string_view kTaken = "TAKEN ";
constexpr std::string_view kOk = "OK";
constexpr std::string_view kRefused = "ERR ";
constexpr std::string_view kFailed = "FAIL ";
constexpr std::string_view kStop = "STOP";
constexpr std::string_view kStopping = "STOPPING";

}  // namespace leafpress::protocol
