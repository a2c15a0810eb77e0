// The block gathers of each tier against the plain ones: every step and offset, from rows that end at
// their last sample (a read past it shows under AddressSanitizer).
#include "codec/jpegenc/block_gather.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/jpegenc/encoder_kernels.h"
#include "tests/jpegenc/encoder_model.h"
#include "tests/support/cpu_tiers.h"

namespace {

class BlockGatherTiers : public testing::TestWithParam<norvex::test::CpuTier> {};

TEST_P(BlockGatherTiers, MatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const auto gather = norvex::jpegenc::JpegEncoderKernelsFor(GetParam().word).gatherBlock;
  uint32_t seed = 1;
  for (int step : {1, 2, 4}) {
    for (size_t x = 0; x < 40; ++x) {
      // Eight rows apart from each other, each holding exactly up to the block's last sample.
      std::vector<enctest::Bytes> rows;
      const uint8_t* pointers[8];
      for (int r = 0; r < 8; ++r) rows.push_back(enctest::Noise(x + 7 * step + 1, seed++));
      for (int r = 0; r < 8; ++r) pointers[r] = rows[(r * 5) % 8].data();
      int32_t plain[64], fast[64];
      norvex::jpegenc::GatherBlockC(pointers, x, step, plain);
      gather(pointers, x, step, fast);
      for (int i = 0; i < 64; ++i) ASSERT_EQ(fast[i], plain[i]) << "step " << step << " x " << x << " sample " << i;
    }
  }
}

TEST_P(BlockGatherTiers, PackedMcuMatchesC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const auto gather = norvex::jpegenc::JpegEncoderKernelsFor(GetParam().word).gatherPacked422;
  uint32_t seed = 500;
  for (bool uyvy : {false, true}) {
    for (size_t x = 0; x < 40; x += 3) {
      std::vector<enctest::Bytes> rows;
      const uint8_t* pointers[16];
      for (int r = 0; r < 16; ++r) rows.push_back(enctest::Noise(x + 32, seed++));
      for (int r = 0; r < 16; ++r) pointers[r] = rows[(r * 7) % 16].data();
      int32_t plain[8][64], fast[8][64];
      norvex::jpegenc::GatherPacked422C(pointers, x, uyvy, plain);
      gather(pointers, x, uyvy, fast);
      for (int b = 0; b < 8; ++b)
        for (int i = 0; i < 64; ++i)
          ASSERT_EQ(fast[b][i], plain[b][i]) << "uyvy " << uyvy << " x " << x << " block " << b << " sample " << i;
    }
  }
}

NORVEX_INSTANTIATE_TIERS(BlockGatherTiers);

}  // namespace
