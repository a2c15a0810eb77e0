// Inverse transforms of H.263 blocks and the mask rule that picks one, shared by encoder and decoder.
#pragma once

#include <cstdint>

namespace norvex::h263 {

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
