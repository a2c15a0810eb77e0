/*
 * Fills the coefficient-clear table with the C form, which is replaced by the SSE2 form when the
 * feature word has kCpuSse2 on x86-64.
 */
#include "codec/color/jpeg/coefficient_clear.h"

#include <cstring>

#include "codec/core/cpu_features.h"

namespace norvex {

void ClearBlockC(int32_t* coef, int32_t last) {
  // Blocks with last below 12 have only their coded positions zeroed; longer blocks have all 64
  // cleared.
  if (last < 12) return ClearCoded(coef, last);
  std::memset(coef, 0, 64 * sizeof *coef);
}

CoefficientClearKernels CoefficientClearKernelsFor(uint32_t features) {
  CoefficientClearKernels k{ClearBlockC};
#if defined(__x86_64__)
  if (features & kCpuSse2) k.clearBlock = ClearBlockSse2;
#else
  (void)features;
#endif
  return k;
}

CoefficientClearKernels CoefficientClearDsp = {ClearBlockC};

void InitCoefficientClearKernels() { CoefficientClearDsp = CoefficientClearKernelsFor(CpuFeatures()); }

}  // namespace norvex
