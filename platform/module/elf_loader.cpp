// What the platform's loader does for a library, on ELF: DllMain runs when the shared object is mapped
// and unmapped, with the object's base as the module handle.
#include <dlfcn.h>

#include "codec/library/dll_main.h"

namespace norvex {

HINSTANCE LoadedModule() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadedModule), &info) != 0) return info.dli_fbase;
  return nullptr;
}

namespace {
__attribute__((constructor)) void OnLoad() { DllMain(LoadedModule(), DLL_PROCESS_ATTACH, nullptr); }
__attribute__((destructor)) void OnUnload() { DllMain(LoadedModule(), DLL_PROCESS_DETACH, nullptr); }
}  // namespace

}  // namespace norvex
