#include "platform/memory/memory.h"

#include <cstdlib>

namespace {
int gFailCountdown = 0;  // allocations left before the one that fails; 0: none fails
}

namespace norvex::platform {
void GlobalAllocFailAt(int k) { gFailCountdown = k > 0 ? k : 0; }
}  // namespace norvex::platform

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, size_t dwBytes) {
  if (gFailCountdown > 0 && --gFailCountdown == 0) return nullptr;
  // Every block is zero-filled, whatever the flags say: callers here always ask for GMEM_ZEROINIT.
  (void)uFlags;
  return std::calloc(dwBytes > 0 ? dwBytes : 1, 1);
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return hMem; }

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  (void)hMem;
  return 0;  // the lock count is now zero
}

HGLOBAL WINAPI GlobalHandle(const void* pMem) { return const_cast<void*>(pMem); }

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  std::free(hMem);
  return nullptr;
}
