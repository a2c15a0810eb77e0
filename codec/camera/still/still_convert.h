// The conversions behind the still-image exports, over the caller's records as bytes.
#pragma once

#include <cstdint>

namespace norvex::still {

// ConvertToRgb24C_TestVersion (stats may be null).
void ConvertToRgb(const uint8_t* request, const uint8_t* params, const uint8_t* source, uint8_t* output,
                  uint8_t* stats);
// ConvertToPolaroid: 0, the type for the types it does not convert, -1 for a refused request.
int32_t ConvertToMosaic(const uint8_t* request, const uint8_t* source, uint8_t* output);

}  // namespace norvex::still
