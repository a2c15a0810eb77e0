// Test model of the full-range YUV-to-BGR arithmetic, computed from the coefficients in quarter units
// (independent of the library's tables), and random test pictures.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace norvex::test {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kCanary = 0xA5;

inline int RoundAway(double x) { return x > 0 ? static_cast<int>(x + 0.5) : x < 0 ? static_cast<int>(x - 0.5) : 0; }
inline uint8_t ClipQ(int k) { return static_cast<uint8_t>(k < 0 ? 0 : k > 1023 ? 255 : k >> 2); }

inline void ModelBgr(uint8_t* d, int y, int cb, int cr) {
  d[0] = ClipQ(4 * y + RoundAway(7.088 * (cb - 128)));
  d[1] = ClipQ(4 * y + RoundAway(-1.376544 * (cb - 128)) + RoundAway(-2.856544 * (cr - 128)));
  d[2] = ClipQ(4 * y + RoundAway(5.608 * (cr - 128)));
}

inline Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

}  // namespace norvex::test
