// Vector forms of the row kernels of yuv_rows.h. Each converts the leading pixels of a row in whole
// steps and returns how many it converted; the caller finishes the row with the plain form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
// AVX2: 32 pixels a step.
size_t YuvRowsToBGR24Avx2(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                          const uint8_t* cr, size_t width);
size_t Yuv444RowToBGR24Avx2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
size_t GreyRowToBGR24Avx2(uint8_t* dst, const uint8_t* y, size_t width);
size_t PlanarRowToYuy2Avx2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
size_t Mean2x2RowAvx2(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width);  // 64 pixels a step
size_t SwapBytePairsAvx2(uint8_t* dst, const uint8_t* src, size_t bytes);               // 64 bytes a step

// AVX-512: 64 pixels a step.
size_t YuvRowsToBGR24Avx512(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                            const uint8_t* cr, size_t width);
size_t Yuv444RowToBGR24Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
size_t GreyRowToBGR24Avx512(uint8_t* dst, const uint8_t* y, size_t width);
// Packed rows: uyvy selects the Cb Y0 Cr Y1 order over Y0 Cb Y1 Cr.
size_t PackedRowToBGR24Avx512(uint8_t* dst, const uint8_t* src, size_t width, bool uyvy);
size_t PlanarRowToYuy2Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
size_t SwapBytePairsAvx512(uint8_t* dst, const uint8_t* src, size_t bytes);  // 128 bytes a step

// SSE2.
// Packed rows split into Y, Cb and Cr rows; uyvy selects the Cb Y0 Cr Y1 order. width a multiple of 32.
void SplitPackedRowSse2(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, size_t width, bool uyvy);
size_t PlanarRowToYuy2Sse2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
size_t Yuv444RowToYuy2Sse2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
size_t Mean2x2RowSse2(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width);
// The two bytes of every pair swapped, 16 bytes a step; returns the bytes done.
size_t SwapBytePairsSse2(uint8_t* dst, const uint8_t* src, size_t bytes);
#endif

}  // namespace norvex
