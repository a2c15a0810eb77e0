// Process-wide full-range YCbCr lookup tables in quarter units, built once at load.
#pragma once

#include <cstdint>

namespace norvex {

struct ColorTableSet {
  int32_t YFromR[256];
  int32_t YFromG[256];
  int32_t YFromB[256];
  uint8_t QuarterToByte[1024];
  uint8_t CbFromBY[2048];
  uint8_t CrFromRY[2048];
  int32_t YQuarter[256];
  int32_t RFromCr[256];
  int32_t GFromCr[256];
  int32_t GFromCb[256];
  int32_t BFromCb[256];
  // k = -1024..2559; entry k lives at ClipQuarterStore[k + kClipQuarterOrigin].
  uint8_t ClipQuarterStore[3584];
};

constexpr int kClipQuarterOrigin = 1024;

// Read-only view of the tables; only BuildColorTables writes them.
extern const ColorTableSet& ColorTables;

// ClipQuarter addressed at k = 0.
inline const uint8_t* ClipQuarter() { return ColorTables.ClipQuarterStore + kClipQuarterOrigin; }

void BuildColorTables();

// Reverses the row order of a tightly packed picture in place.
void FlipImageRows(uint8_t* buffer, int32_t width, int32_t height, int32_t bytesPerPixel);

}  // namespace norvex
