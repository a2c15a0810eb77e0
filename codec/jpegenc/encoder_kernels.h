// The JPEG encoder's kernel family: forward DCT, quantiser, the two in one pass, the BGR24 row-pair
// converter and the block gathers, filled from the processor-feature word at start-up; every form gives
// the results of the C form.
#pragma once

#include <cstdint>

#include "codec/jpegenc/block_gather.h"
#include "codec/jpegenc/forward_dct.h"
#include "codec/jpegenc/rgb_to_i420.h"

namespace norvex::jpegenc {

struct JpegEncoderKernels {
  void (*forwardDct8x8)(const int32_t in[64], int32_t out[64]);
  uint64_t (*quantiseBlock)(const int32_t coef[64], const QuantDivisors& d, int32_t out[64]);
  uint64_t (*forwardDctQuantise)(const int32_t in[64], const QuantDivisors& d, int32_t out[64]);
  void (*bgr24RowPair)(const RowPair& rows);
  void (*gatherBlock)(const uint8_t* const rows[8], size_t x, int step, int32_t out[64]);
  void (*gatherPacked422)(const uint8_t* const rows[16], size_t x, bool uyvy, int32_t out[8][64]);
  void (*gatherPlanar420)(const Mcu420Rows& m, int32_t out[6][64]);
};

// The table for a feature word (the forms of the highest tier it allows).
JpegEncoderKernels JpegEncoderKernelsFor(uint32_t features);
// Filled from CpuFeatures() at start-up; the C forms before that.
extern JpegEncoderKernels JpegEncoderDsp;
void InitJpegEncoderKernels();

}  // namespace norvex::jpegenc
