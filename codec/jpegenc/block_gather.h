// The JPEG encoder's block gather: the 8 x 8 samples of one block, level-shifted to int32, from eight
// rows of an input plane (the encoder_kernels.h family).
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex::jpegenc {

// out[8 r + c] = rows[r][x + c x step] - 128 for r, c = 0..7; step is 1, 2 or 4 (every sample, every
// second or every fourth byte of a packed row). Reads no byte past the last sample of a row.
void GatherBlockC(const uint8_t* const rows[8], size_t x, int step, int32_t out[64]);
#if defined(__x86_64__)
void GatherBlockAvx2(const uint8_t* const rows[8], size_t x, int step, int32_t out[64]);
#endif

}  // namespace norvex::jpegenc
