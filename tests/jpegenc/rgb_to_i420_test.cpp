// The BGR24 row-pair converter of each tier against the plain one, byte for byte.
#include "codec/jpegenc/rgb_to_i420.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/core/cpu_features.h"
#include "codec/jpegenc/encoder_kernels.h"
#include "tests/jpegenc/encoder_model.h"
#include "tests/support/cpu_tiers.h"

namespace {

class BGR24RowPairTiers : public testing::TestWithParam<norvex::test::CpuTier> {};

TEST_P(BGR24RowPairTiers, MatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const auto rowPair = norvex::jpegenc::JpegEncoderKernelsFor(GetParam().word).bgr24RowPair;
  // Random rows of every length up to 40 cells (vector steps and plain tails), and rows in which each
  // of B, G and R runs through all 256 values.
  std::vector<enctest::Bytes> tops, bottoms;
  for (size_t cells = 1; cells <= 40; ++cells) {
    tops.push_back(enctest::Noise(cells * 6, static_cast<uint32_t>(cells)));
    bottoms.push_back(enctest::Noise(cells * 6, static_cast<uint32_t>(cells + 100)));
  }
  for (int channel = 0; channel < 3; ++channel) {
    enctest::Bytes ramp = enctest::Noise(256 * 3, 7 + channel);
    for (int i = 0; i < 256; ++i) ramp[3 * i + channel] = static_cast<uint8_t>(i);
    tops.push_back(ramp);
    bottoms.push_back(enctest::Bytes(ramp.rbegin(), ramp.rend()));
  }
  for (size_t n = 0; n < tops.size(); ++n) {
    const size_t cells = tops[n].size() / 6;
    std::vector<uint8_t> plain(6 * cells, 0xAA), fast(6 * cells, 0xAA);
    auto rows = [&](std::vector<uint8_t>& o) {
      return norvex::jpegenc::RowPair{tops[n].data(),       bottoms[n].data(),    o.data(), o.data() + 2 * cells,
                                      o.data() + 4 * cells, o.data() + 5 * cells, cells};
    };
    norvex::jpegenc::BGR24RowPairC(rows(plain));
    rowPair(rows(fast));
    ASSERT_EQ(fast, plain) << cells << " cells";
  }
}

NORVEX_INSTANTIATE_TIERS(BGR24RowPairTiers);

}  // namespace
