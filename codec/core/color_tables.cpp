#include "codec/core/color_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace norvex {

namespace {
ColorTableSet gColorTables;

// Half away from zero on the double product, then truncation toward zero.
int32_t RoundAway(double x) {
  if (x > 0) return static_cast<int32_t>(x + 0.5);
  if (x < 0) return static_cast<int32_t>(x - 0.5);
  return 0;
}

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
}  // namespace

const ColorTableSet& ColorTables = gColorTables;

void BuildColorTables() {
  ColorTableSet& t = gColorTables;
  for (int i = 0; i < 256; ++i) {
    t.YFromR[i] = RoundAway(1.196 * i);
    t.YFromG[i] = RoundAway(2.348 * i);
    t.YFromB[i] = RoundAway(0.456 * i);
  }
  // Luma sums never exceed 1020; the last two entries would round to 256, so they saturate.
  for (int i = 0; i < 1024; ++i) t.QuarterToByte[i] = static_cast<uint8_t>(std::min((i + 2) >> 2, 255));
  for (int i = 0; i < 2048; ++i) {
    const int d = i - 1024;
    t.CbFromBY[i] = ClampByte(RoundAway(0.1410835 * d + 128.0));
    t.CrFromRY[i] = ClampByte(RoundAway(0.17831675 * d + 128.0));
  }
  for (int i = 0; i < 256; ++i) {
    const int c = i - 128;
    t.YQuarter[i] = 4 * i;
    t.RFromCr[i] = RoundAway(5.608 * c);
    t.GFromCr[i] = RoundAway(-2.856544 * c);
    t.GFromCb[i] = RoundAway(-1.376544 * c);
    t.BFromCb[i] = RoundAway(7.088 * c);
  }
  uint8_t* clip = t.ClipQuarterStore + kClipQuarterOrigin;
  for (int k = -1024; k < 0; ++k) clip[k] = 0;
  for (int k = 0; k <= 1023; ++k) clip[k] = static_cast<uint8_t>(k >> 2);
  for (int k = 1023; k <= 2559; ++k) clip[k] = 255;
}

void FlipImageRows(uint8_t* buffer, int32_t width, int32_t height, int32_t bytesPerPixel) {
  // Rows are swapped pairwise in place, so the flip needs no temporary row and cannot fail.
  if (buffer == nullptr || height < 2 || width <= 0 || bytesPerPixel <= 0) return;
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  for (int32_t i = 0; i < height / 2; ++i) {
    uint8_t* top = buffer + static_cast<size_t>(i) * rowBytes;
    uint8_t* bottom = buffer + static_cast<size_t>(height - 1 - i) * rowBytes;
    std::swap_ranges(top, top + rowBytes, bottom);
  }
}

}  // namespace norvex
