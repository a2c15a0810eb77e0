// The green term of the YUY2, I420 and planar 4:4:4 rows in integer lanes: each table entry
// trunc(k · d) (d = c − 128) equals w·d + ((d·f) >> 16) + (d > 0), w the integer nearest k and f the
// rest in 2^-16 to the nearest (k < 0 and k·d never whole for d ≠ 0), checked here for every d.
#pragma once

#include <cstdint>

#include "codec/camera/frame/qjpg_tables.h"

namespace norvex::ycc_green {

// A green coefficient k split as above.
struct GreenCoefficient {
  int16_t whole, fraction;
  constexpr explicit GreenCoefficient(double k)
      : whole(static_cast<int16_t>(k - 0.5)),  // k < 0: trunc(k − 0.5) is the nearest integer
        fraction(static_cast<int16_t>((k - whole) * 65536 + ((k - whole) < 0 ? -0.5 : 0.5))) {}
};

constexpr bool SplitGivesTable(double k) {
  const GreenCoefficient c(k);
  for (int d = -128; d < 128; ++d) {
    if (static_cast<int32_t>(k * d) != c.whole * d + ((d * c.fraction) >> 16) + (d > 0)) return false;
  }
  return true;
}
static_assert(kCbToGreen < 0 && kCrToGreen < 0 && SplitGivesTable(kCbToGreen) && SplitGivesTable(kCrToGreen));

inline constexpr GreenCoefficient kGreenU(kCbToGreen), kGreenV(kCrToGreen);

// The (whole u, whole v) word pair of each 32-bit lane, for pmaddwd on (du, dv) pairs.
inline constexpr int32_t kWholePair = static_cast<int32_t>(
    static_cast<uint16_t>(kGreenU.whole) | (static_cast<uint32_t>(static_cast<uint16_t>(kGreenV.whole)) << 16));

}  // namespace norvex::ycc_green
