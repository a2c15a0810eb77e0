// Vector forms of the BGR24 row mirror, giving the bytes of the C form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
// Reverses the pixel order of one row of width BGR24 pixels in place.
void MirrorBGR24RowAvx512(uint8_t* row, size_t width);
#endif

}  // namespace norvex
