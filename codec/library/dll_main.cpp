/*
 * Builds the library's load-time state when a process attaches: the processor-feature word, the
 * kernel tables filled from it, the saved module handle, and the colour, mu-law and QJPG lookup
 * tables.
 */
#include "codec/library/dll_main.h"

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/core/color_tables.h"
#include "codec/core/cpu_features.h"
#include "codec/core/module_handle.h"
#include "codec/g711/mu_law.h"
#include "codec/library/kernel_families.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The kernel tables first, from the one processor-feature word.
    norvex::InitCpuFeatures();
    norvex::InitKernelFamilies();
    norvex::SaveModuleHandle(instance, 0, 0);
    norvex::BuildColorTables();
    norvex::BuildMuLawTable();
    norvex::BuildQJPGTables();
  }
  // Every reason returns 1, so loading is never refused.
  return 1;
}
