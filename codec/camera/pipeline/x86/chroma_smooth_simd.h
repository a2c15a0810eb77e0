// Vector forms of the chroma smoothing's 5-point cross means.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
// Every sample of rows of at least 32 (none of shorter ones); returns the samples written. d must not
// overlap the inputs.
size_t CrossMeansAvx512(uint8_t* d, const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n);
#endif

}  // namespace norvex
