// The window module's ABI: the one function the module exports, and how the host finds it.
//
// Header-only and free of Qt, so the host includes it and links nothing of the window.
#pragma once

#include "model/channels.h"

namespace kestrune::channels {

// The window module's entry function, as the host finds it with dlsym(handle, kGuiEntryName).
// Both pointers null starts the window standalone (the placeholder "X" for both maps): requests
// go to standard output and no channel is touched. Otherwise both must be non-null and outlive
// the call. The call runs the window on the calling thread and returns after it has closed and
// the close sequence has been sent. Failures leave it as C++ exceptions (std::exception).
inline constexpr const char* kGuiEntryName = "GUI";
using GuiEntry = void (*)(QueueMap* Queue_All_variable, EventMap* Event_All_variable);

}  // namespace kestrune::channels
