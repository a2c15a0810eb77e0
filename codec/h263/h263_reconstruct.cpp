/*
 * Turns dequantised 8x8 coefficient blocks back into samples, either storing them (intra) or
 * adding them to a prediction already in the destination (inter). A mask holds the occupied rows
 * in bits 8-15 and the occupied columns in bits 0-7. It selects a DC-only fill, a one-pass row or
 * column form, or the full two-pass transform. Every form scales its output by a shift of 13 and
 * clamps it to 0..255.
 */
#include "codec/h263/h263_reconstruct.h"

#include <cstring>

#include "codec/h263/h263_dsp.h"

namespace norvex::h263 {

namespace {

inline uint8_t Clamp255(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Two-pass transform of the full forms (coarser constants), in 64 bits so corrupt input cannot overflow.
inline void TwoPass(const int64_t x[8], int64_t y[8]) {
  const int64_t A = x[1] - x[7], B = x[1] + x[7], C = x[3] + x[5], D = x[5] - x[3];
  const int64_t E = D - B, S = D + B;
  // Each product uses shifts, so the rounding of every step is part of the result and must match
  // the decoder's.
  const int64_t a = (3 * A) >> 3, c = (3 * C) >> 3;
  const int64_t P = (A + 2 * a) >> 1, Q = (C + 2 * c) >> 1;
  const int64_t T = (11 * E) >> 4;
  const int64_t K = P - c, Rr = a + Q;
  const int64_t G = x[2] + x[6];
  const int64_t F = (11 * G) >> 4;
  const int64_t W = (x[2] - x[6]) - F;
  const int64_t V = x[0] + x[4], H = x[0] - x[4];
  y[0] = V + F + (Rr - T);
  y[7] = V + F - (Rr - T);
  y[1] = H + W + K;
  y[6] = H + W - K;
  y[2] = H - W + (S - Rr);
  y[5] = H - W - (S - Rr);
  y[3] = V - F + (K + T);
  y[4] = V - F - (K + T);
}

// Column pass over the set bits of the column mask, then the row pass; the rows go to out (asr 13).
inline void FullTransform(const int32_t* coef, int32_t columnMask, int64_t out[64]) {
  int64_t work[64];
  for (int i = 0; i < 64; ++i) work[i] = coef[i];
  for (int c = 0; c < 8; ++c) {
    // A column with a clear mask bit keeps its raw coefficients. This is only equivalent when that
    // column is all zero, so the mask must mark every column holding a nonzero coefficient.
    if (!(columnMask & (1 << c))) continue;
    int64_t x[8], y[8];
    for (int k = 0; k < 8; ++k) x[k] = work[8 * k + c];
    TwoPass(x, y);
    for (int k = 0; k < 8; ++k) work[8 * k + c] = y[k];
  }
  for (int r = 0; r < 8; ++r) {
    int64_t y[8];
    TwoPass(work + 8 * r, y);
    for (int k = 0; k < 8; ++k) out[8 * r + k] = y[k] >> 13;
  }
}

}  // namespace

void FillBlockDc(int32_t* coef, uint8_t* dst, int32_t stride) {
  // The DC coefficient alone sets all 64 samples; coefficient 0 of 819200 + 4096 gives 100.
  const uint8_t v = Clamp255(coef[0] >> 13);
  for (int r = 0; r < 8; ++r) std::memset(dst + r * stride, v, 8);
}

void AddBlockDc(int32_t* coef, uint8_t* dst, int32_t stride) {
  const int32_t d = coef[0] >> 13;
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) dst[r * stride + k] = Clamp255(int64_t{dst[r * stride + k]} + d);
}

void IdctRowOnlyStore(int32_t* coef, uint8_t* dst, int32_t stride) {
  int32_t y[8];
  IdctOnePass(coef, y);
  uint8_t row[8];
  // With only row 0 occupied, every row of the block is the same, so one transformed row is copied
  // eight times.
  for (int k = 0; k < 8; ++k) row[k] = Clamp255(y[k] >> 13);
  for (int r = 0; r < 8; ++r) std::memcpy(dst + r * stride, row, 8);
}

void IdctRowOnlyAdd(int32_t* coef, uint8_t* dst, int32_t stride) {
  int32_t y[8];
  IdctOnePass(coef, y);
  for (int k = 0; k < 8; ++k) y[k] >>= 13;
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) dst[r * stride + k] = Clamp255(int64_t{dst[r * stride + k]} + y[k]);
}

void IdctColumnOnlyStore(int32_t* coef, uint8_t* dst, int32_t stride) {
  int32_t x[8], y[8];
  for (int k = 0; k < 8; ++k) x[k] = coef[8 * k];
  IdctOnePass(x, y);
  for (int r = 0; r < 8; ++r) std::memset(dst + r * stride, Clamp255(y[r] >> 13), 8);
}

void IdctColumnOnlyAdd(int32_t* coef, uint8_t* dst, int32_t stride) {
  int32_t x[8], y[8];
  for (int k = 0; k < 8; ++k) x[k] = coef[8 * k];
  IdctOnePass(x, y);
  for (int r = 0; r < 8; ++r) {
    const int32_t d = y[r] >> 13;
    for (int k = 0; k < 8; ++k) dst[r * stride + k] = Clamp255(int64_t{dst[r * stride + k]} + d);
  }
}

void IdctStoreFull(int32_t* coef, uint8_t* dst, int32_t stride, int32_t columnMask) {
  int64_t out[64];
  FullTransform(coef, columnMask, out);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) dst[r * stride + k] = Clamp255(out[8 * r + k]);
}

void IdctAddFull(int32_t* coef, uint8_t* dst, int32_t stride, int32_t columnMask) {
  int64_t out[64];
  FullTransform(coef, columnMask, out);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) dst[r * stride + k] = Clamp255(dst[r * stride + k] + out[8 * r + k]);
}

void ReconstructIntraBlock(int32_t* coef, uint8_t* dst, int32_t stride, int32_t mask) {
  // Coefficient 0 passes into every output with weight 1, so adding 4096 (half of 1 << 13) makes
  // the final shift round to nearest.
  coef[0] += 4096;
  const int32_t rows = (mask >> 8) & 0xFF, cols = mask & 0xFF;
  if (rows == 1 && cols == 1) {
    FillBlockDc(coef, dst, stride);
  } else if (rows == 1) {
    IdctRowOnlyStore(coef, dst, stride);
  } else if (cols == 1) {
    IdctColumnOnlyStore(coef, dst, stride);
  } else {
    IdctStoreFull(coef, dst, stride, cols);
  }
}

void ReconstructInterResidual(int32_t* coef, uint8_t* dst, int32_t stride, int32_t mask) {
  coef[0] += 4096;
  const int32_t rows = (mask >> 8) & 0xFF, cols = mask & 0xFF;
  if (rows == 1 && cols == 1) {
    AddBlockDc(coef, dst, stride);
  } else if (rows == 1) {
    IdctRowOnlyAdd(coef, dst, stride);
  } else if (cols == 1) {
    IdctColumnOnlyAdd(coef, dst, stride);
  } else {
    // The bias has just made coefficient 0 nonzero, so column 0 is forced into the column pass
    // even when the mask left it clear.
    IdctAddFull(coef, dst, stride, cols | 1);
  }
}

void ReconstructBlock(int32_t intra, int32_t* coef, const uint8_t* prediction, uint8_t* dst, int32_t stride,
                      int32_t mask, int32_t coded) {
  if (intra == 1) {
    ReconstructIntraBlock(coef, dst, stride, mask);
    return;
  }
  // The prediction is copied even for an uncoded block, whose samples are then the prediction
  // itself.
  for (int r = 0; r < 8; ++r) std::memcpy(dst + r * stride, prediction + 8 * r, 8);
  if (coded) H263Dsp.reconstructInter(coef, dst, stride, mask);
}

}  // namespace norvex::h263
