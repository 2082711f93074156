// The office helper confined: a document it converts cannot make it reach the network, whatever
// the office does with it, nor read or write files outside what the office needs.
//
// Layers, each used when the kernel offers it without privileges, each independent of the others
// and of the office's own settings (office_setup.h) and the document cleaning (Docweave):
// - network namespace: the helper moves into a new user and network namespace of its own, where
//   no interface but a down loopback exists (unshare(CLONE_NEWUSER | CLONE_NEWNET), the user
//   mapped to itself, so files keep their owner);
// - seccomp network filter (libseccomp): creating an AF_INET or AF_INET6 socket fails with
//   EACCES, for the helper and everything it starts;
// - Landlock file rules (file_rules.h), applied later, once the helper knows its profile slot.
// A layer the kernel refuses is left out and said so; the conversion works without it. The
// result is one line the helper adds to its READY reply and the service writes to its log, e.g.
// "network namespace on, seccomp network filter on, landlock file rules on".
//
// REQUIRES: confine_network is called once, before the helper starts any thread (a new user
// namespace takes only a single-threaded process) and before LibreOffice is loaded.
#pragma once

#include <string>

namespace leafpress {

// Takes the calling process off the network with the first two layers above, and says which
// hold ("network namespace on, seccomp network filter on").
std::string confine_network();

// What the helper says of layers switched off for a diagnosis that needs to tell which layer
// stops a document (LEAFPRESS_OFFICE_WITHOUT, see office_main.cpp).
inline constexpr const char* kConfinementOff = "confinement switched off";
inline constexpr const char* kNetworkLayersOff = "network layers switched off";
inline constexpr const char* kFileRulesOff = "landlock file rules switched off";

}  // namespace leafpress
