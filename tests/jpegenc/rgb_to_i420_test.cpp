// The vector BGR24 row-pair converter against the plain one, byte for byte.
#include "codec/jpegenc/rgb_to_i420.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/core/cpu_features.h"
#include "tests/jpegenc/encoder_model.h"

namespace {

TEST(RgbToI420, VectorRowPairsMatchThePlainForm) {
#if defined(__x86_64__)
  if ((norvex::CpuFeatures() & norvex::kCpuAvx2) == 0)
    GTEST_SKIP() << "AVX2 not available: BGR24RowPairAvx2 was not run";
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
    norvex::jpegenc::BGR24RowPairAvx2(rows(fast));
    ASSERT_EQ(fast, plain) << cells << " cells";
  }
#else
  GTEST_SKIP() << "not x86-64: no vector forms";
#endif
}

}  // namespace
