// Vector form of the 5x5 plane filters' inner samples, giving the bytes of the C forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
// Samples x = 2, 3, ... of an inner row (two rows above and below readable), 8 a step while
// x + 10 <= width; returns the first x not written. detail: the luma filter, else the chroma one.
size_t FilterRowAvx2(uint8_t* dst, const uint8_t* src, size_t width, bool detail);
// The same, 32 a step, every inner sample of the row (returns width - 2).
size_t FilterRowAvx512(uint8_t* dst, const uint8_t* src, size_t width, bool detail);
// Every inner row of a plane (PlaneFilterKernels::filterRows) by the row forms above; the AVX-512 one
// goes down strips of 64 columns where the plane is wide enough.
size_t FilterRowsAvx2(uint8_t* dst, const uint8_t* src, size_t width, size_t height, bool detail);
size_t FilterRowsAvx512(uint8_t* dst, const uint8_t* src, size_t width, size_t height, bool detail);
#endif

}  // namespace norvex
