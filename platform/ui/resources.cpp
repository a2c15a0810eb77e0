/*
 * Serves Win32 resource lookups from the table that ModuleResources() returns. FindResourceA scans
 * the table for an entry whose type and name both match and returns that entry's address as the
 * HRSRC. LoadResource and SizeofResource then read the entry's data pointer and size, and
 * LockResource returns the data unchanged. Only the handle of the module this code is linked into,
 * found with dladdr, is accepted.
 */
#include "platform/ui/resources.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstring>

#include "platform/ui/ui.h"

namespace {

using norvex::ui::ModuleResource;

// The module this code (and so the resource table) was linked into.
HMODULE ThisModule() {
  Dl_info info{};
  // dli_fbase, the module's load address, serves as its HMODULE.
  if (dladdr(reinterpret_cast<void*>(&ThisModule), &info) != 0) return info.dli_fbase;
  return nullptr;
}

bool SameId(LPCSTR a, LPCSTR b) {
  if (a == nullptr || b == nullptr) return false;
  // An integer id matches only the same integer, never a string; two strings match when they are
  // equal regardless of case.
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  return strcasecmp(a, b) == 0;
}

const ModuleResource* Entry(HRSRC h) { return reinterpret_cast<const ModuleResource*>(h); }

}  // namespace

extern "C" HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  if (hModule == nullptr || hModule != ThisModule()) return nullptr;
  const auto& table = norvex::ui::ModuleResources();
  for (size_t i = 0; i < table.count; ++i) {
    const ModuleResource& r = table.entries[i];
    if (SameId(r.type, lpType) && SameId(r.name, lpName)) {
      return reinterpret_cast<HRSRC>(const_cast<ModuleResource*>(&r));
    }
  }
  return nullptr;
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  if (hResInfo == nullptr || hModule != ThisModule()) return nullptr;
  return const_cast<void*>(Entry(hResInfo)->data);
}

// Resource data is mapped with the module: locking gives its address.
extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

extern "C" DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  if (hResInfo == nullptr || hModule != ThisModule()) return 0;
  return Entry(hResInfo)->size;
}
