/*
 * Keeps one list of the library's kernel families, in the order start-up fills them, and hands it
 * out as a span. Each entry pairs the family's init with a check. The init fills the family's live
 * table from CpuFeatures(). The check builds the table for a given feature word and compares it
 * byte for byte with the live one. InitKernelFamilies only runs the inits, so the feature word
 * must already be set, as DllMain does first.
 */
#include "codec/library/kernel_families.h"

#include "codec/camera/pipeline/chroma_smooth.h"
#include "codec/camera/pipeline/demosaic.h"
#include "codec/camera/pipeline/mirror_rotate.h"
#include "codec/camera/pipeline/plane_filter.h"
#include "codec/camera/pipeline/post_process.h"
#include "codec/camera/pipeline/ycc_convert.h"
#include "codec/color/convert/yuv_rows.h"
#include "codec/color/jpeg/coefficient_clear.h"
#include "codec/core/block_store.h"
#include "codec/core/inverse_dct.h"
#include "codec/g711/mu_law.h"
#include "codec/h263/h263_dsp.h"
#include "codec/jpegenc/encoder_kernels.h"

namespace norvex {

namespace {

// Adding a family needs only a new entry here: start-up runs its init and KernelFamilies() lists
// it. The array is built at compile time, since each check is a captureless lambda turned into a
// function pointer.
constexpr KernelFamily kFamilies[] = {
    MakeKernelFamily<InverseDctKernels, InverseDctDsp, InverseDctKernelsFor, InitInverseDctKernels>("InverseDct"),
    MakeKernelFamily<BlockStoreKernels, BlockStoreDsp, BlockStoreKernelsFor, InitBlockStoreKernels>("BlockStore"),
    MakeKernelFamily<YuvRowKernels, YuvRowDsp, YuvRowKernelsFor, InitYuvRowKernels>("YuvRow"),
    MakeKernelFamily<YccConvertKernels, YccConvertDsp, YccConvertKernelsFor, InitYccConvertKernels>("YccConvert"),
    MakeKernelFamily<DemosaicKernels, DemosaicDsp, DemosaicKernelsFor, InitDemosaicKernels>("Demosaic"),
    MakeKernelFamily<MirrorKernels, MirrorDsp, MirrorKernelsFor, InitMirrorKernels>("Mirror"),
    MakeKernelFamily<PlaneFilterKernels, PlaneFilterDsp, PlaneFilterKernelsFor, InitPlaneFilterKernels>("PlaneFilter"),
    MakeKernelFamily<PostProcessKernels, PostProcessDsp, PostProcessKernelsFor, InitPostProcessKernels>("PostProcess"),
    MakeKernelFamily<ChromaSmoothKernels, ChromaSmoothDsp, ChromaSmoothKernelsFor, InitChromaSmoothKernels>(
        "ChromaSmooth"),
    MakeKernelFamily<jpegenc::JpegEncoderKernels, jpegenc::JpegEncoderDsp, jpegenc::JpegEncoderKernelsFor,
                     jpegenc::InitJpegEncoderKernels>("JpegEncoder"),
    MakeKernelFamily<h263::H263Kernels, h263::H263Dsp, h263::H263KernelsFor, h263::InitH263Kernels>("H263"),
    MakeKernelFamily<G711Kernels, G711Dsp, G711KernelsFor, InitG711Kernels>("G711"),
    MakeKernelFamily<CoefficientClearKernels, CoefficientClearDsp, CoefficientClearKernelsFor,
                     InitCoefficientClearKernels>("CoefficientClear"),
};

}  // namespace

// The span views the static array, so it stays valid for the life of the program.
std::span<const KernelFamily> KernelFamilies() { return kFamilies; }

void InitKernelFamilies() {
  // Runs each init one after another, in the array's order.
  for (const KernelFamily& family : kFamilies) family.init();
}

}  // namespace norvex
