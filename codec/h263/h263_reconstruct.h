// Inverse transforms of H.263 blocks and the mask rule that picks one, shared by encoder and decoder.
#pragma once

#include <cstdint>

namespace norvex::h263 {

// One pass of the short-cut forms (finer constants), 32-bit.
inline void IdctOnePass(const int32_t x[8], int32_t y[8]) {
  const int32_t A = x[1] - x[7], B = x[1] + x[7], C = x[3] + x[5], D = x[5] - x[3];
  const int32_t E = D - B, S = D + B;
  const int32_t T = E - (E >> 5) - (E >> 2);
  const int32_t Rr = C - (C >> 4) + (A >> 3) + (A >> 2);
  const int32_t K = A - (A >> 4) - (C >> 3) - (C >> 2);
  const int32_t G = x[2] + x[6];
  const int32_t U = G - (G >> 5) - (G >> 2);
  const int32_t W = (x[2] - x[6]) - U;
  const int32_t V = x[0] + x[4], H = x[0] - x[4];
  y[0] = V + U + (Rr - T);
  y[7] = V + U - (Rr - T);
  y[1] = H + W + K;
  y[6] = H + W - K;
  y[2] = H - W + (S - Rr);
  y[5] = H - W - (S - Rr);
  y[3] = V - U + (T + K);
  y[4] = V - U - (T + K);
}

// Coefficients: 64 values in natural order, level x prescale; the transforms may overwrite them.
void FillBlockDc(int32_t* coef, uint8_t* dst, int32_t stride);
void AddBlockDc(int32_t* coef, uint8_t* dst, int32_t stride);
void IdctRowOnlyStore(int32_t* coef, uint8_t* dst, int32_t stride);
void IdctRowOnlyAdd(int32_t* coef, uint8_t* dst, int32_t stride);
void IdctColumnOnlyStore(int32_t* coef, uint8_t* dst, int32_t stride);
void IdctColumnOnlyAdd(int32_t* coef, uint8_t* dst, int32_t stride);
void IdctStoreFull(int32_t* coef, uint8_t* dst, int32_t stride, int32_t columnMask);
void IdctAddFull(int32_t* coef, uint8_t* dst, int32_t stride, int32_t columnMask);

// Intra: adds the rounding bias to coefficient 0 and stores the block picked by the mask.
void ReconstructIntraBlock(int32_t* coef, uint8_t* dst, int32_t stride, int32_t mask);
// Inter: adds the residual picked by the mask to the block already in dst.
void ReconstructInterResidual(int32_t* coef, uint8_t* dst, int32_t stride, int32_t mask);
// Intra flag 1: as ReconstructIntraBlock; otherwise copies the 8x8 prediction (8 bytes a row) into dst
// and, when the block is coded, adds its residual.
void ReconstructBlock(int32_t intra, int32_t* coef, const uint8_t* prediction, uint8_t* dst, int32_t stride,
                      int32_t mask, int32_t coded);

}  // namespace norvex::h263
