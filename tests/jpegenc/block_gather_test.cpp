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

TEST_P(BlockGatherTiers, Planar420McuMatchesC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const auto gather = norvex::jpegenc::JpegEncoderKernelsFor(GetParam().word).gatherPlanar420;
  uint32_t seed = 900;
  for (size_t x = 0; x < 24; ++x) {
    // Luma at x, the chroma planes at offsets of their own; each row ends at the MCU's last sample.
    const size_t at[3] = {x, x / 2, (x * 7) % 11};
    std::vector<enctest::Bytes> rows[3];
    const uint8_t* pointers[3][16];
    for (int p = 0; p < 3; ++p) {
      const int count = p == 0 ? 16 : 8, width = p == 0 ? 16 : 8;
      for (int r = 0; r < count; ++r) rows[p].push_back(enctest::Noise(at[p] + width, seed++));
      for (int r = 0; r < count; ++r) pointers[p][r] = rows[p][(r * 3) % count].data();
    }
    const norvex::jpegenc::Mcu420Rows m{{pointers[0], pointers[1], pointers[2]}, {at[0], at[1], at[2]}};
    int32_t plain[6][64], fast[6][64];
    norvex::jpegenc::GatherPlanar420C(m, plain);
    gather(m, fast);
    for (int b = 0; b < 6; ++b)
      for (int i = 0; i < 64; ++i) ASSERT_EQ(fast[b][i], plain[b][i]) << "x " << x << " block " << b << " sample " << i;
  }
}

NORVEX_INSTANTIATE_TIERS(BlockGatherTiers);

}  // namespace
