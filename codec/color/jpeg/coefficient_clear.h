// The JPEG scan's clear of a block's coefficients once the block is transformed, as a kernel family:
// afterwards every coefficient of a block coded up to zig-zag position `last` (nothing past it) is zero.
#pragma once

#include <cstdint>

#include "codec/core/jpeg_tables.h"

namespace norvex {

using ClearBlockForm = void (*)(int32_t* coef, int32_t last);

struct CoefficientClearKernels {
  ClearBlockForm clearBlock;
};

// The table for a feature word (the forms of the highest tier it allows).
CoefficientClearKernels CoefficientClearKernelsFor(uint32_t features);
// Filled from CpuFeatures() at start-up; the C form before that.
extern CoefficientClearKernels CoefficientClearDsp;
void InitCoefficientClearKernels();

// Clears the coefficients up to zig-zag position last.
inline void ClearCoded(int32_t* coef, int32_t last) {
  for (int32_t k = 0; k <= last; ++k) coef[ZigzagOrder[k]] = 0;
}

// The coded positions of blocks coded within the first twelve, the whole block otherwise.
void ClearBlockC(int32_t* coef, int32_t last);
#if defined(__x86_64__)
// By rows of four: zig-zag positions 0-9 lie in the first four columns of the first four rows, 0-11 in
// those of the first five, and blocks coded further are cleared whole.
void ClearBlockSse2(int32_t* coef, int32_t last);
#endif

}  // namespace norvex
