// Vector forms of PostProcessBGR24's last pass (the bytes of the table rule) and of its level sums.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
// Whole steps of 64 pixels in place; each returns the pixels converted.
size_t CurvesBGR24Avx512(uint8_t* picture, size_t pixels, const uint8_t (*curves)[256]);
size_t SaturateBGR24Avx512(uint8_t* picture, size_t pixels, const uint8_t (*curves)[256]);
size_t CurveSumsBGR24Avx512(const uint8_t* pixels, size_t count, const uint8_t* curve, uint64_t* sums);
#endif

}  // namespace norvex
