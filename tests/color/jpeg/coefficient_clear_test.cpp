// The coefficient clear of the C form and of each tier: every block coded up to each zig-zag position
// comes back all zero, and nothing around the block is written.
#include "codec/color/jpeg/coefficient_clear.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/cpu_tiers.h"

namespace norvex {
namespace {

void ExpectClears(ClearBlockForm clear) {
  std::mt19937 rng(28);
  for (int32_t last = 0; last < 64; ++last) {
    for (int n = 0; n < 8; ++n) {
      int32_t area[64 + 8];
      for (int32_t& v : area) v = 0x5A5A5A5A;
      int32_t* coef = area + 4;
      for (int i = 0; i < 64; ++i) coef[i] = 0;
      // Every coded position non-zero in the first, random values (zeros too) after it.
      for (int k = 0; k <= last; ++k) coef[ZigzagOrder[k]] = n == 0 ? k + 1 : static_cast<int32_t>(rng() % 5) - 2;
      clear(coef, last);
      for (int i = 0; i < 64; ++i) ASSERT_EQ(coef[i], 0) << "last " << last << " index " << i;
      for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(area[i], 0x5A5A5A5A) << "before the block, last " << last;
        ASSERT_EQ(area[68 + i], 0x5A5A5A5A) << "after the block, last " << last;
      }
    }
  }
}

TEST(CoefficientClear, CFormClearsEveryCodedBlock) { ExpectClears(ClearBlockC); }

class CoefficientClearTiers : public testing::TestWithParam<test::CpuTier> {};

TEST_P(CoefficientClearTiers, ClearsEveryCodedBlock) {
  NORVEX_REQUIRE_TIER(GetParam());
  ExpectClears(CoefficientClearKernelsFor(GetParam().word).clearBlock);
}

NORVEX_INSTANTIATE_TIERS(CoefficientClearTiers);

}  // namespace
}  // namespace norvex
