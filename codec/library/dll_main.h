// The library's entry callback and the load-time builders it runs.
#pragma once

#include "platform/win32.h"

namespace norvex {
// Handle the library was loaded with (set before any export can run).
HINSTANCE LoadedModule();
}  // namespace norvex

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
