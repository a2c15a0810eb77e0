// BT.601 video-range output of the H.263 decoder.
#pragma once

#include <cstdint>

#include "codec/h263/h263_decoder.h"

namespace norvex::h263 {

void BuildH263DecColorTables();
// I420 planes (Y, U, V) of W x H to bottom-up BGR24 rows of 3 W bytes; only the picture rows that land
// in the first outRows rows of out are written.
void H263DecI420ToBgr(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, int32_t height,
                      int32_t outRows, uint8_t* out);

}  // namespace norvex::h263
