// Vector forms of the chroma smoothing's 5-point cross means.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
// Whole steps of 64 samples; returns the samples written.
size_t CrossMeansAvx512(uint8_t* d, const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n);
#endif

}  // namespace norvex
