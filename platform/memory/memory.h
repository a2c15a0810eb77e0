// Global memory of the platform as a zero-filling heap allocation of our own. The handle is the block
// itself (a movable block is never moved here), so nothing is stored in front of the pointer.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include <cstddef>

#include "platform/win32.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, size_t dwBytes);
LPVOID WINAPI GlobalLock(HGLOBAL hMem);
BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
HGLOBAL WINAPI GlobalHandle(const void* pMem);
// Null on success, the handle when it could not be freed.
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);

namespace norvex::platform {
// Test hook: the k-th GlobalAlloc from now fails (k >= 1); 0 lets every allocation succeed.
void GlobalAllocFailAt(int k);
}  // namespace norvex::platform

#endif
