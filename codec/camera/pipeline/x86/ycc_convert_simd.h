// Vector forms of the YUY2, I420 and planar 4:4:4 rows to BGR24, giving the bytes of the table rule.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
// Each converts the leading whole steps of a row and returns how many pairs, pixels, cells or blocks
// it converted; the AVX-512 forms finish with the AVX2 form (or hand it the row where their tables do
// not fit).

// Whole steps of 16 (AVX2) or 32 (AVX-512) chroma pairs.
size_t Yuy2RowToBGR24Avx2(uint8_t* dst, const uint8_t* src, size_t pairs);
size_t I420RowToBGR24Avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t pairs);
size_t Yuy2RowToBGR24Avx512(uint8_t* dst, const uint8_t* src, size_t pairs);
size_t I420RowToBGR24Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t pairs);
// Two luma rows of one chroma row, whole steps of 32 pairs (AVX-512 alone).
size_t I420RowsToBGR24Avx512(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                             const uint8_t* v, size_t pairs);
// Whole steps of 32 (AVX2) or 64 (AVX-512) pixels.
size_t Ycc444RowToBGR24Avx2(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t width);
size_t Ycc444RowToBGR24Avx512(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t width);
// Packed Y Cb Cr pixels through the camera matrix, whole steps of 16 (AVX2) or 64 (AVX-512) pixels in
// each of rows rows, the source rows width pixels apart, the destination rows dstStride bytes apart
// (the AVX2 row form: one row; the parts form: the first count pixels of each row).
size_t PackedYccRowToBGR24Avx2(uint8_t* dst, const uint8_t* src, size_t pixels);
size_t PackedYccRowPartsToBGR24Avx2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, size_t width, size_t count,
                                    size_t rows);
size_t PackedYccRowsToBGR24Avx2(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, size_t width, size_t rows);
size_t PackedYccRowsToBGR24Avx512(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, size_t width, size_t rows);
// Mosaic cells (rows Y1 Cb ... and Cr Y2 ...) to Bayer rows (G R ... and B G ...) or to BGR24 pixels,
// whole steps of 16 (AVX2) or 64 (AVX-512) cells.
size_t MosaicRowsToBayerAvx2(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1, size_t cells);
size_t MosaicRowsToBGR24HalfAvx2(uint8_t* dst, const uint8_t* s0, const uint8_t* s1, size_t cells);
size_t MosaicRowsToBayerAvx512(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1, size_t cells);
size_t MosaicRowsToBGR24HalfAvx512(uint8_t* dst, const uint8_t* s0, const uint8_t* s1, size_t cells);
// Two BGR24 rows to their luma rows and one row of chroma, whole steps of 8 (AVX2) or 32 (AVX-512)
// blocks of 2 x 2.
size_t BGR24RowsToI420Avx2(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, const uint8_t* src0, const uint8_t* src1,
                           size_t blocks);
size_t BGR24RowsToI420Avx512(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, const uint8_t* src0,
                             const uint8_t* src1, size_t blocks);
#endif

}  // namespace norvex
