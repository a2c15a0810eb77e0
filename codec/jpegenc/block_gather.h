// The JPEG encoder's block gather: the 8 x 8 samples of a block, level-shifted to int32, from the rows
// of an input plane (the encoder_kernels.h family).
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex::jpegenc {

// out[8 r + c] = rows[r][x + c x step] - 128 for r, c = 0..7; step is 1, 2 or 4 (every sample, every
// second or every fourth byte of a packed row). Reads no byte past the last sample of a row.
void GatherBlockC(const uint8_t* const rows[8], size_t x, int step, int32_t out[64]);

// The eight blocks of a packed 4:2:2 MCU of 16 x 16 pixels (luma top-left, top-right, bottom-left,
// bottom-right, Cb rows 0-7 and 8-15, Cr rows 0-7 and 8-15) from its 32 bytes at rows[r] + x of each
// of 16 rows; pixel pairs are U Y V Y when uyvy, else Y U Y V.
void GatherPacked422C(const uint8_t* const rows[16], size_t x, bool uyvy, int32_t out[8][64]);

// Where the six blocks of a 4:2:0 MCU come from: the MCU's samples of plane p (0 Y, 1 Cb, 2 Cr) start
// at rows[p][r] + x[p], 16 rows of 16 luma samples and 8 rows of 8 samples of each chroma plane.
struct Mcu420Rows {
  const uint8_t* const* rows[3];
  size_t x[3];
};

// The four luma quarters (top-left, top-right, bottom-left, bottom-right), then Cb and Cr.
void GatherPlanar420C(const Mcu420Rows& m, int32_t out[6][64]);

#if defined(__x86_64__)
void GatherPlanar420Avx2(const Mcu420Rows& m, int32_t out[6][64]);
void GatherBlockAvx2(const uint8_t* const rows[8], size_t x, int step, int32_t out[64]);
void GatherPacked422Avx2(const uint8_t* const rows[16], size_t x, bool uyvy, int32_t out[8][64]);
#endif

}  // namespace norvex::jpegenc
