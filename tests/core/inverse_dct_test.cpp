#include "codec/core/inverse_dct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "codec/core/jpeg_tables.h"
#include "codec/core/x86/inverse_dct_x86.h"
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

// The pair form of every tier against the C form on two blocks stored into one picture of two block
// rows with a gap: around the 16-bit limit, random dequantised and wild blocks, one fitting and one not.
TEST_P(InverseDctTiers, PairMatchesC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const InverseDctPairStoreForm pair = InverseDctKernelsFor(GetParam().word).inverseDctStore8x8Pair;
  std::mt19937 rng(4242);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  // A block whose absolute values sum to total, spread over count random places with random signs.
  auto spread = [&](int32_t total, int count) {
    Block b;
    for (int i = 0; i < count && total > 0; ++i) {
      const int32_t part = i + 1 == count ? total : uniform(0, total);
      b.v[uniform(0, 63)] += uniform(0, 1) ? part : -part;  // a repeated place can only lower the sum
      total -= part;
    }
    return b;
  };
  const int32_t limit = kInverseDct16Limit;
  for (int n = 0; n < 60000; ++n) {
    Block in[2];
    for (Block& b : in) {
      switch (uniform(0, 4)) {
        case 0:
          b = spread(limit + uniform(-2, 2), uniform(1, 4));  // at the limit
          break;
        case 1:
          b = spread(uniform(0, 3 * limit), uniform(1, 64));
          break;
        case 2:
          for (int32_t& v : b.v) v = uniform(0, 3) == 0 ? uniform(-2047, 2047) * uniform(1, 16) : 0;
          break;
        case 3:
          for (int32_t& v : b.v) v = uniform(0, 7) ? 0 : uniform(0, 1) ? INT32_MIN : uniform(0, 1) ? 32768 : -32769;
          break;
        default:
          b = Only(uniform(0, 63), uniform(0, 1) ? limit : -limit);
          break;
      }
    }
    constexpr size_t kStride = 24;
    uint8_t bytes[16 * kStride], expected[16 * kStride];
    std::memset(bytes, 0xA5, sizeof bytes);
    std::memset(expected, 0xA5, sizeof expected);
    InverseDctStore8x8C(in[0].v, expected + 1, kStride);
    InverseDctStore8x8C(in[1].v, expected + 8 * kStride + 13, kStride);
    pair(in[0].v, bytes + 1, kStride, in[1].v, bytes + 8 * kStride + 13, kStride);
    ASSERT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0) << "pair " << n;
  }
}
// The corner pair form of every tier against the C form, on blocks coded only within their 4 x 4 corner:
// every corner place alone at the 16-bit limit, the limit +-2 spread over the corner, all sixteen places
// coded, random dequantised values, and wild values (a block over the limit takes the 32-bit form).
TEST_P(InverseDctTiers, CornerPairMatchesC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const InverseDctPairStoreForm corner = InverseDctKernelsFor(GetParam().word).inverseDctStore8x8PairCorner;
  std::mt19937 rng(2468);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  auto place = [&] { return 8 * uniform(0, 3) + uniform(0, 3); };
  const int32_t limit = kInverseDct16Limit;
  auto check = [&](const Block& a, const Block& b) {
    constexpr size_t kStride = 24;
    uint8_t bytes[16 * kStride], expected[16 * kStride];
    std::memset(bytes, 0xA5, sizeof bytes);
    std::memset(expected, 0xA5, sizeof expected);
    InverseDctStore8x8C(a.v, expected + 2, kStride);
    InverseDctStore8x8C(b.v, expected + 8 * kStride + 15, kStride);
    corner(a.v, bytes + 2, kStride, b.v, bytes + 8 * kStride + 15, kStride);
    return std::memcmp(bytes, expected, sizeof bytes) == 0;
  };
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      for (int32_t v : {limit, -limit, limit + 1, 1, -1}) {
        ASSERT_TRUE(check(Only(8 * r + c, v), Only(8 * (3 - r) + c, -v))) << r << "," << c << " " << v;
      }
    }
  }
  for (int n = 0; n < 60000; ++n) {
    Block in[2];
    for (Block& b : in) {
      switch (uniform(0, 4)) {
        case 0:  // the limit +-2 over a few places
          for (int32_t i = 0, count = uniform(1, 5), total = limit + uniform(-2, 2); i < count && total > 0; ++i) {
            const int32_t part = i + 1 == count ? total : uniform(0, total);
            b.v[place()] += uniform(0, 1) ? part : -part;
            total -= part;
          }
          break;
        case 1:  // every corner place coded, the sum up to twice the limit
          for (int i = 0; i < 16; ++i) b.v[8 * (i / 4) + i % 4] = uniform(1, limit / 8) * (uniform(0, 1) ? 1 : -1);
          break;
        case 2:
          for (int i = 0; i < 16; ++i) {
            if (uniform(0, 2) == 0) b.v[8 * (i / 4) + i % 4] = uniform(-2047, 2047) * uniform(1, 16);
          }
          break;
        case 3:
          b.v[place()] = uniform(0, 1) ? INT32_MIN : uniform(0, 1) ? 32768 : -32769;
          b.v[place()] = uniform(-limit, limit);
          break;
        default:
          b.v[0] = uniform(-limit, limit);
          break;
      }
    }
    ASSERT_TRUE(check(in[0], in[1])) << "pair " << n;
  }
}
NORVEX_INSTANTIATE_TIERS(InverseDctTiers);

TEST(InverseDct, SixteenBitRuleAtItsEdges) {
  const int32_t limit = kInverseDct16Limit;
  Block under = Only(5, -limit), over = Only(5, -limit - 1);
  EXPECT_TRUE(InverseDct16Fits(under.v));
  EXPECT_FALSE(InverseDct16Fits(over.v));
  under.v[0] = 1, under.v[5] = 1 - limit, over.v[0] = 2, over.v[5] = 1 - limit;
  EXPECT_TRUE(InverseDct16Fits(under.v));
  EXPECT_FALSE(InverseDct16Fits(over.v));
  // Magnitudes that wrap a 32-bit sum, or are their own negation.
  Block wild = Only(0, INT32_MIN);
  EXPECT_FALSE(InverseDct16Fits(wild.v));
  for (int32_t& v : wild.v) v = 0x4000000;
  EXPECT_FALSE(InverseDct16Fits(wild.v));
#if defined(__x86_64__)
  if ((CpuFeatures() & kCpuAvx2) == 0)
    GTEST_SKIP() << "AVX2 not run: this processor or NORVEX_CPU_MASK does not offer it";
  // The AVX2 pair form applies the same rule to each block.
  std::mt19937 rng(99);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  for (int n = 0; n < 20000; ++n) {
    Block b[2];
    for (Block& x : b) {
      const int32_t total = limit + uniform(-3, 3);
      for (int i = 0, left = total; i < 64 && left > 0; ++i) {
        const int32_t part = uniform(0, 1) ? left : uniform(0, left);
        x.v[i] = uniform(0, 1) ? part : -part;
        left -= part;
      }
      if (n % 7 == 0) x.v[uniform(0, 63)] = uniform(0, 1) ? INT32_MIN : uniform(0, 1) ? 65536 : -65537;
    }
    const uint32_t expected = (InverseDct16Fits(b[0].v) ? 1u : 0u) | (InverseDct16Fits(b[1].v) ? 2u : 0u);
    ASSERT_EQ(InverseDct16FitsAvx2(b[0].v, b[1].v), expected) << n;
  }
  // Within the limit the 16-bit form alone gives the C form's bytes: every single coefficient at the
  // limit (where each step's bound is reached) and the limit split over two places.
  auto same16 = [](const Block& a) {
    uint8_t fast[128], plain[128];
    InverseDctStore8x8Pair16Avx2(a.v, fast, 16, a.v, fast + 8, 16);
    InverseDctStore8x8C(a.v, plain, 16);
    InverseDctStore8x8C(a.v, plain + 8, 16);
    return std::memcmp(fast, plain, sizeof fast) == 0;
  };
  for (int i = 0; i < 64; ++i) {
    for (int32_t sign : {1, -1}) {
      ASSERT_TRUE(same16(Only(i, sign * limit))) << i << " " << sign;
      for (int j = 0; j < 64; ++j) {
        Block two = Only(i, sign * (limit - 3));
        two.v[j] += (j % 2 ? 3 : -3) * sign;
        if (InverseDct16Fits(two.v)) {
          ASSERT_TRUE(same16(two)) << i << " " << j;
        }
      }
    }
  }
  // Past its bound the 16-bit form goes wrong, so the rule is what keeps the bytes.
  bool anyWrong = false;
  for (int i = 0; i < 64 && !anyWrong; ++i) anyWrong = !same16(Only(i, 8600));
  EXPECT_TRUE(anyWrong);
#endif
}

}  // namespace
}  // namespace norvex
