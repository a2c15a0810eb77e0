// The x86 forms of the H.263 kernel family (h263_dsp.h).
#pragma once

#include <cstdint>

namespace norvex::h263 {

#if defined(__x86_64__)
// Sums the absolute differences of 16 rows of 16 bytes, with current and reference rows both
// `stride` apart.
int32_t Sad16Sse2(const uint8_t* current, const uint8_t* reference, int32_t stride);
// Also stores the 256-byte prediction to pred, 16 bytes a row. It reads one column more when hx is
// set and one row more when hy is set.
int32_t HalfPelSad16Sse2(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, int32_t hx,
                         int32_t hy, uint8_t* pred);
void PredictBlockSse2(const uint8_t* src, int32_t stride, int32_t hx, int32_t hy, int32_t n, uint8_t* dst,
                      int32_t dstStride);
// Bit n is set when coef[n] + limit, as unsigned, exceeds 2 limit. With limit 3, the value 4 gives
// 7 and -4 wraps high, so both are set, while -3 gives 0 and is not.
uint64_t LiveCoefficientsSse2(const int32_t coef[64], uint32_t limit);
// Writes row[1] to row[width - 2] as (a + 6 b + c + 4) >> 3 of each pixel and its two neighbours;
// row[0] and row[width - 1] are left as they were.
void PrefilterRowSse2(const uint8_t* original, uint8_t* row, int32_t width);
// The high byte of mask is the row count and the low byte the column count, with 1 and 1 the
// DC-only case. The call adds 4096 to coef[0] in place.
void ReconstructInterResidualSse2(int32_t* coef, uint8_t* dst, int32_t stride, int32_t mask);
void H263ForwardDctAvx2(const uint8_t* src, int32_t* out, int32_t stride);
void H263ForwardDctDiffAvx2(const uint8_t* src, const uint8_t* prediction, int32_t* out, int32_t stride);
void BgrRowsAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, int32_t width, uint8_t* out0,
                 uint8_t* out1);
// Sums |p - mean| over the 16 x 16 block, where mean is the sample total >> 8.
int32_t Deviation16Sse2(const uint8_t* p, int32_t stride);
// Fills sads[k] for k = 3 (hy + 1) + hx + 1 only where bit k of allowed is set. It never fills 4
// and leaves the other entries untouched.
void HalfPelSads16Sse2(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, uint32_t allowed,
                       int32_t sads[9]);
void H263ForwardDctHalfAvx2(const uint8_t* src, int32_t* out, int32_t stride);
void H263ForwardDctHalfDiffAvx2(const uint8_t* src, const uint8_t* prediction, int32_t* out, int32_t stride);
// Candidate k is the whole-pel SAD at k / 3 - 1 rows and k % 3 - 1 columns.
void Sad16NeighboursSse2(const uint8_t* cur, const uint8_t* ref, int32_t stride, uint32_t allowed, int32_t sads[9]);
void Sad16NeighboursAvx2(const uint8_t* cur, const uint8_t* ref, int32_t stride, uint32_t allowed, int32_t sads[9]);
void HalfPelSads16Avx2(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, uint32_t allowed,
                       int32_t sads[9]);
int32_t Sad16Avx2(const uint8_t* current, const uint8_t* reference, int32_t stride);
uint64_t LiveCoefficientsAvx2(const int32_t coef[64], uint32_t limit);
// Row and source must not overlap.
void PrefilterRowAvx2(const uint8_t* original, uint8_t* row, int32_t width);
#endif

}  // namespace norvex::h263
