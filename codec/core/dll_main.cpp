#include "codec/core/dll_main.h"

#include <dlfcn.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/demosaic.h"
#include "codec/camera/pipeline/plane_filter.h"
#include "codec/camera/pipeline/ycc_convert.h"
#include "codec/color/convert/yuv_rows.h"
#include "codec/core/block_store.h"
#include "codec/core/color_tables.h"
#include "codec/core/cpu_features.h"
#include "codec/core/inverse_dct.h"
#include "codec/core/module_handle.h"
#include "codec/g711/mu_law.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    norvex::InitCpuFeatures();
    norvex::InitInverseDctKernels();
    norvex::InitBlockStoreKernels();
    // The kernel tables first, from the one processor-feature word.
    norvex::InitCpuFeatures();
    norvex::InitInverseDctKernels();
    norvex::InitBlockStoreKernels();
    norvex::InitYuvRowKernels();
    norvex::InitYccConvertKernels();
    norvex::InitDemosaicKernels();
    norvex::InitPlaneFilterKernels();
    norvex::SaveModuleHandle(instance, 0, 0);
    norvex::BuildColorTables();
    norvex::BuildMuLawTable();
    norvex::BuildQJPGTables();
  }
  return 1;
}

namespace norvex {

HINSTANCE LoadedModule() {
  // The platform hands DllMain the module's base; on ELF that is the base of this shared object.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadedModule), &info) != 0) return info.dli_fbase;
  return nullptr;
}

namespace {
// The platform calls DllMain when the module is mapped and unmapped; ELF gives us constructors.
__attribute__((constructor)) void OnLoad() { DllMain(LoadedModule(), DLL_PROCESS_ATTACH, nullptr); }
__attribute__((destructor)) void OnUnload() { DllMain(LoadedModule(), DLL_PROCESS_DETACH, nullptr); }
}  // namespace

}  // namespace norvex
