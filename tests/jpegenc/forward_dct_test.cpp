// The encoder's forward DCT: the figures of constant blocks, and agreement with the fixed-point
// model and the exact transform.
#include "codec/jpegenc/forward_dct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "codec/core/cpu_features.h"
#include "codec/jpegenc/encoder_kernels.h"
#include "tests/jpegenc/encoder_model.h"
#include "tests/support/cpu_tiers.h"

namespace {

using norvex::jpegenc::ForwardDct8x8;

TEST(ForwardDct, ConstantBlocksGiveEightTimesTheLevel) {
  for (int v = -128; v <= 127; ++v) {
    int32_t in[64], out[64];
    for (int& x : in) x = v;
    ForwardDct8x8(in, out);
    // 115 and 123 lose one to the fixed-point rounding; -115 and -123 (a division in place of the
    // arithmetic shift would give -919 and -983) do not.
    const int32_t expected = v == 115 ? 919 : v == 123 ? 983 : 8 * v;
    EXPECT_EQ(out[0], expected) << "level " << v;
    for (int i = 1; i < 64; ++i) ASSERT_EQ(out[i], 0) << "level " << v << " coefficient " << i;
  }
}

TEST(ForwardDct, RampAndRandomBlocksMatchTheModelExactly) {
  std::mt19937 rng(12);
  std::vector<std::array<int32_t, 64>> blocks;
  std::array<int32_t, 64> ramp{}, diagonal{};
  for (int i = 0; i < 64; ++i) {
    ramp[i] = (i % 8) * 36 - 128;  // -128 .. 124 across each row
    diagonal[i] = (i % 8 + i / 8) * 18 - 128;
  }
  blocks.push_back(ramp);
  blocks.push_back(diagonal);
  for (int n = 0; n < 2000; ++n) {
    std::array<int32_t, 64> b;
    for (auto& x : b) x = static_cast<int32_t>(rng() % 256) - 128;
    blocks.push_back(b);
  }
  // Extremes: checkerboards of -128 and 127 reach the largest coefficients.
  for (int phase = 0; phase < 2; ++phase) {
    std::array<int32_t, 64> b;
    for (int i = 0; i < 64; ++i) b[i] = ((i % 8 + i / 8 + phase) % 2) ? 127 : -128;
    blocks.push_back(b);
  }
  int worst = 0;
  for (const auto& b : blocks) {
    int32_t ours[64], model[64];
    double exact[64];
    ForwardDct8x8(b.data(), ours);
    enctest::ModelForwardDct(b.data(), model);
    enctest::ExactForwardDct(b.data(), exact);
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(ours[i], model[i]) << "coefficient " << i;
      worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(ours[i] - exact[i]))));
      ASSERT_LT(std::abs(ours[i]), 1024) << "an AC value past size 10 has no code";
    }
  }
  EXPECT_LE(worst, 2);
}

TEST(ForwardDct, RampBlockRoundsHalvesAwayFromZero) {
  // Samples -127 .. -120 across each row: coefficient 1 is -148 / 8 before rounding, which rounds to -19;
  // (v + 4) >> 3 in place of the signed rounding would give -18.
  int32_t in[64], out[64], model[64];
  for (int i = 0; i < 64; ++i) in[i] = i % 8 - 127;
  ForwardDct8x8(in, out);
  enctest::ModelForwardDct(in, model);
  EXPECT_EQ(out[1], -19);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], model[i]) << i;
}

class JpegEncoderTiers : public testing::TestWithParam<norvex::test::CpuTier> {};

TEST_P(JpegEncoderTiers, TransformAndQuantiserMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const norvex::jpegenc::JpegEncoderKernels k = norvex::jpegenc::JpegEncoderKernelsFor(GetParam().word);
  std::mt19937 rng(7);
  for (int n = 0; n < 5000; ++n) {
    int32_t in[64], plain[64], fast[64];
    // Random blocks, flat blocks and checkerboards of the extremes.
    const int kind = n % 3;
    const int32_t level = static_cast<int32_t>(rng() % 256) - 128;
    for (int i = 0; i < 64; ++i) {
      in[i] = kind == 0   ? static_cast<int32_t>(rng() % 256) - 128
              : kind == 1 ? level
                          : (((i % 8 + i / 8 + n) % 2) ? 127 : -128);
    }
    norvex::jpegenc::ForwardDct8x8C(in, plain);
    k.forwardDct8x8(in, fast);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(fast[i], plain[i]) << "block " << n << " coefficient " << i;
    // The transform and quantiser in one pass, on a table of random factors.
    uint8_t table[64];
    for (uint8_t& t : table) t = static_cast<uint8_t>(1 + rng() % (n % 2 ? 255 : 16));
    norvex::jpegenc::QuantDivisors d;
    norvex::jpegenc::SetQuantDivisors(d, table);
    const uint64_t plainMask = norvex::jpegenc::ForwardDctQuantiseC(in, d, plain);
    const uint64_t fastMask = k.forwardDctQuantise(in, d, fast);
    ASSERT_EQ(fastMask, plainMask) << "block " << n;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(fast[i], plain[i]) << "quantised block " << n << " coefficient " << i;
  }
  // The quantiser: every factor 1..255 with every coefficient out past the largest the transform gives.
  for (int q = 1; q <= 255; ++q) {
    uint8_t table[64];
    for (uint8_t& t : table) t = static_cast<uint8_t>(q);
    norvex::jpegenc::QuantDivisors d;
    norvex::jpegenc::SetQuantDivisors(d, table);
    for (int32_t v0 = -1152; v0 <= 1152; v0 += 64) {
      int32_t coef[64], plain[64], fast[64];
      for (int i = 0; i < 64; ++i) coef[i] = v0 + i;
      const uint64_t plainMask = norvex::jpegenc::QuantiseBlockC(coef, d, plain);
      const uint64_t fastMask = k.quantiseBlock(coef, d, fast);
      ASSERT_EQ(fastMask, plainMask) << v0 << " / " << q;
      for (int i = 0; i < 64; ++i) ASSERT_EQ(fast[i], plain[i]) << i << ": " << v0 << " / " << q;
    }
  }
}

NORVEX_INSTANTIATE_TIERS(JpegEncoderTiers);

}  // namespace
