// The processor-feature word: whole tiers only, lowered by NORVEX_CPU_MASK, and every kernel family's
// table filled from it at start-up.
#include "codec/core/cpu_features.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "codec/camera/pipeline/demosaic.h"
#include "codec/camera/pipeline/plane_filter.h"
#include "codec/camera/pipeline/ycc_convert.h"
#include "codec/color/convert/yuv_rows.h"
#include "codec/core/block_store.h"
#include "codec/core/inverse_dct.h"

namespace norvex {
namespace {

TEST(CpuFeatures, KeepsWholeTiersFromTheBottom) {
  const struct {
    uint32_t features, word;
  } cases[] = {
      {0, 0},
      {kCpuSse2, kCpuSse2},
      {kCpuAvx2, 0},
      {kCpuAvx2 | kCpuAvx512, 0},
      {kCpuSse2 | kCpuAvx512, kCpuSse2},
      {kCpuSse2 | kCpuAvx2, kCpuSse2 | kCpuAvx2},
      {kCpuSse2 | kCpuAvx2 | kCpuAvx512 | 0x100, kCpuSse2 | kCpuAvx2 | kCpuAvx512},
  };
  for (const auto& c : cases) EXPECT_EQ(CpuTierWord(c.features), c.word) << c.features;
}

TEST(CpuFeatures, TheWordIsTheProcessorsLoweredByTheMask) {
  uint32_t mask = ~0u;
  if (const char* m = std::getenv("NORVEX_CPU_MASK"); m != nullptr && *m != '\0') {
    mask = static_cast<uint32_t>(std::strtoul(m, nullptr, 0));
  }
  EXPECT_EQ(CpuFeatures(), CpuTierWord(DetectCpuFeatures() & mask));
}

template <typename Table>
bool Same(const Table& a, const Table& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CpuFeatures, EveryFamilyTableIsFilledFromTheWord) {
  const uint32_t word = CpuFeatures();
  EXPECT_TRUE(Same(InverseDctDsp, InverseDctKernelsFor(word)));
  EXPECT_TRUE(Same(BlockStoreDsp, BlockStoreKernelsFor(word)));
  EXPECT_TRUE(Same(YuvRowDsp, YuvRowKernelsFor(word)));
  EXPECT_TRUE(Same(YccConvertDsp, YccConvertKernelsFor(word)));
  EXPECT_TRUE(Same(DemosaicDsp, DemosaicKernelsFor(word)));
  EXPECT_TRUE(Same(PlaneFilterDsp, PlaneFilterKernelsFor(word)));
}

}  // namespace
}  // namespace norvex
