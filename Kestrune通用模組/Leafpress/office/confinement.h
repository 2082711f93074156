// The office helper confined: a document it converts cannot make it reach the network, whatever
// the office does with it.
//
// Layers, each used when the kernel offers it without privileges, each independent of the others
// and of the office's own settings (office_setup.h) and the document cleaning (Docweave):
// - network namespace: the helper moves into a new user and network namespace of its own, where
//   no interface but a down loopback exists (unshare(CLONE_NEWUSER | CLONE_NEWNET), the user
//   mapped to itself, so files keep their owner);
// - seccomp network filter (libseccomp): creating an AF_INET or AF_INET6 socket fails with
//   EACCES, for the helper and everything it starts.
// A layer the kernel refuses is left out and said so; the conversion works without it. The
// result is one line the helper adds to its READY reply and the service writes to its log, e.g.
// "network namespace on, seccomp network filter on".
//
// REQUIRES: called once, before the helper starts any thread (a new user namespace takes only a
// single-threaded process) and before LibreOffice is loaded.
#pragma once

#include <string>

namespace leafpress {

// Confines the calling process as described above, and says which layers hold.
std::string confine_office();

// What confine_office says when the confinement is switched off (a diagnosis that needs to tell
// which layer stops a document: LEAFPRESS_OFFICE_WITHOUT, see office_main.cpp).
inline constexpr const char* kConfinementOff = "confinement switched off";

}  // namespace leafpress
