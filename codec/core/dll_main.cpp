/*
 * Entry point of the library. On process attach it fills every kernel table from one feature word,
 * saves the module handle, and then builds the shared lookup tables.
 */
#include "codec/core/dll_main.h"

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/chroma_smooth.h"
#include "codec/camera/pipeline/demosaic.h"
#include "codec/camera/pipeline/mirror_rotate.h"
#include "codec/camera/pipeline/plane_filter.h"
#include "codec/camera/pipeline/post_process.h"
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
    // The kernel tables first, from the one processor-feature word.
    norvex::InitCpuFeatures();
    norvex::InitInverseDctKernels();
    norvex::InitBlockStoreKernels();
    norvex::InitYuvRowKernels();
    norvex::InitYccConvertKernels();
    norvex::InitDemosaicKernels();
    norvex::InitMirrorKernels();
    norvex::InitPlaneFilterKernels();
    norvex::InitPostProcessKernels();
    norvex::InitChromaSmoothKernels();
    norvex::SaveModuleHandle(instance, 0, 0);
    norvex::BuildColorTables();
    norvex::BuildMuLawTable();
    norvex::BuildQJPGTables();
  }
  // Returns 1 for every reason, so attaching never fails the load, and detach or thread
  // notifications do nothing.
  return 1;
}
