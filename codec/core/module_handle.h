// The library's own module handle, saved first of all when the library is loaded.
#pragma once

#include "platform/win32.h"

namespace norvex {

// Written once by SaveModuleHandle at process attach; the About box finds its resources in it.
extern HINSTANCE ModuleHandle;

// Stores hinst in ModuleHandle; the other two words are ignored. Returns 1.
BOOL SaveModuleHandle(HINSTANCE hinst, DWORD_PTR reserved1, DWORD_PTR reserved2);

}  // namespace norvex
