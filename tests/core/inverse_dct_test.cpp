#include "codec/core/inverse_dct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "codec/core/jpeg_tables.h"
#include "tests/support/cpu_tiers.h"

namespace norvex {
namespace {

struct Block {
  int32_t v[64] = {};
};

Block Idct(const Block& in) {
  Block out;
  InverseDct8x8(in.v, out.v);
  return out;
}

Block Only(int index, int32_t value) {
  Block b;
  b.v[index] = value;
  return b;
}

TEST(InverseDct, FlatBlocks) {
  // in[0] = -1020 is 0 only with an arithmetic >> 9 and rounding away from zero of v / 16.
  const struct {
    int32_t dc, sample;
  } cases[] = {{0, 128}, {8, 129}, {-8, 127}, {1024, 256}, {-1024, 0}, {1016, 255}, {-1020, 0}};
  for (const auto& c : cases) {
    const Block out = Idct(Only(0, c.dc));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out.v[i], c.sample) << "dc " << c.dc << " sample " << i;
  }
}

TEST(InverseDct, SingleAcCoefficients) {
  const Block horizontal = Idct(Only(1, 100));
  const int32_t row[8] = {145, 143, 138, 131, 125, 118, 113, 111};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(horizontal.v[8 * r + c], row[c]) << r << "," << c;

  // Catches floor division in place of >> 9, and (v + 8) >> 4 in place of the symmetric rounding.
  const Block diagonal = Idct(Only(9, -2));
  const int32_t top[8] = {127, 127, 128, 128, 128, 128, 129, 129};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(diagonal.v[8 * r + c], r < 2 ? top[c] : 128) << r << "," << c;
}

// The exact inverse DCT plus 128, in double precision.
void ExactIdct(const Block& in, double out[64]) {
  const double pi = std::acos(-1.0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
          const double cu = u ? 1.0 : std::sqrt(0.5), cv = v ? 1.0 : std::sqrt(0.5);
          sum += cu * cv * in.v[8 * v + u] * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
        }
      }
      out[8 * y + x] = sum / 4 + 128;
    }
  }
}

TEST(InverseDct, RandomBlocksStayWithinTwoOfTheExactTransform) {
  std::mt19937 rng(12345);
  for (int n = 0; n < 2000; ++n) {
    // Dequantised coefficients of natural pictures: large at low frequencies, sparse above.
    Block in;
    for (int i = 0; i < 64; ++i) {
      const int range = i == 0 ? 1023 : 1023 >> ((i / 8 + i % 8) / 2);
      if (i == 0 || rng() % 3 == 0) in.v[i] = static_cast<int32_t>(rng() % (2 * range + 1)) - range;
    }
    const Block copy = in;
    const Block out = Idct(in);
    ASSERT_EQ(std::memcmp(&in, &copy, sizeof in), 0) << "input changed";
    double exact[64];
    ExactIdct(in, exact);
    for (int i = 0; i < 64; ++i) {
      ASSERT_LE(std::fabs(out.v[i] - exact[i]), 2.0) << "block " << n << " sample " << i;
    }
  }
}

// Every tier's form against the C form, byte for byte.
class InverseDctTiers : public testing::TestWithParam<test::CpuTier> {};

TEST_P(InverseDctTiers, MatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const InverseDctForm form = InverseDctKernelsFor(GetParam().word).inverseDct8x8;
  const InverseDctStoreForm store = InverseDctKernelsFor(GetParam().word).inverseDctStore8x8;
  std::mt19937 rng(777);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  for (int n = 0; n < 200000; ++n) {
    Block in;
    for (int i = 0; i < 64; ++i) {
      switch (n % 4) {
        case 0:
          in.v[i] = uniform(-32768, 32767);
          break;  // anything 16-bit
        case 1:
          in.v[i] = uniform(-2047, 2047) * uniform(1, 16);
          break;  // dequantised
        case 2:
          in.v[i] = uniform(0, 3) == 0 ? uniform(-1024, 1023) : 0;
          break;  // sparse
        default:
          in.v[i] = uniform(0, 1) ? 32767 : uniform(0, 1) ? -32768 : 0;
          break;  // extremes
      }
    }
    Block plain, fast;
    InverseDct8x8C(in.v, plain.v);
    form(in.v, fast.v);
    ASSERT_EQ(std::memcmp(&plain, &fast, sizeof plain), 0) << "block " << n;
    // The store form: the same samples clamped, rows stride bytes apart, nothing between them touched.
    uint8_t bytes[8 * 11], expected[8 * 11];
    std::memset(bytes, 0xA5, sizeof bytes);
    std::memset(expected, 0xA5, sizeof expected);
    for (int i = 0; i < 64; ++i) expected[11 * (i / 8) + i % 8] = uint8_t(std::clamp(plain.v[i], 0, 255));
    store(in.v, bytes, 11);
    ASSERT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0) << "store, block " << n;
  }
}
NORVEX_INSTANTIATE_TIERS(InverseDctTiers);

}  // namespace
}  // namespace norvex
