/*
 * Picks the encoder's kernel table from a processor-feature word and routes the transform and
 * quantiser calls through the live table held in JpegEncoderDsp.
 */
#include "codec/jpegenc/encoder_kernels.h"

#include "codec/core/cpu_features.h"

namespace norvex::jpegenc {

JpegEncoderKernels JpegEncoderKernelsFor(uint32_t features) {
  // Start from the plain C forms, so a build or processor without the vector paths still gets a
  // complete table.
  JpegEncoderKernels k{ForwardDct8x8C, QuantiseBlockC,   ForwardDctQuantiseC, BGR24RowPairC,
                       GatherBlockC,   GatherPacked422C, GatherPlanar420C};
#if defined(__x86_64__)
  if (features & kCpuAvx2)
    k = {ForwardDct8x8Avx2, QuantiseBlockAvx2,   ForwardDctQuantiseAvx2, BGR24RowPairAvx2,
         GatherBlockAvx2,   GatherPacked422Avx2, GatherPlanar420Avx2};
  // This is checked apart from AVX2: with the AVX-512 bit but no AVX2 bit, only the one-pass
  // kernel changes and the rest stay C.
  if (features & kCpuAvx512) k.forwardDctQuantise = ForwardDctQuantiseAvx512;
#else
  (void)features;
#endif
  return k;
}

// Statically filled with the C forms, so calls made before InitJpegEncoderKernels still work.
JpegEncoderKernels JpegEncoderDsp = {ForwardDct8x8C, QuantiseBlockC,   ForwardDctQuantiseC, BGR24RowPairC,
                                     GatherBlockC,   GatherPacked422C, GatherPlanar420C};

void InitJpegEncoderKernels() { JpegEncoderDsp = JpegEncoderKernelsFor(CpuFeatures()); }

// These wrappers read the table at each call, so they follow a later InitJpegEncoderKernels.
void ForwardDct8x8(const int32_t in[64], int32_t out[64]) { JpegEncoderDsp.forwardDct8x8(in, out); }
uint64_t QuantiseBlock(const int32_t coef[64], const QuantDivisors& d, int32_t out[64]) {
  return JpegEncoderDsp.quantiseBlock(coef, d, out);
}
uint64_t ForwardDctQuantise(const int32_t in[64], const QuantDivisors& d, int32_t out[64]) {
  return JpegEncoderDsp.forwardDctQuantise(in, d, out);
}

}  // namespace norvex::jpegenc
