// Every tier's H.263 forms against the C forms, byte for byte. The BGR24 rows run every luma value
// beside every chroma value of each channel and the odd ends a 16-pixel step leaves.
#include "codec/h263/h263_dsp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "codec/h263/h263_decoder_color.h"
#include "codec/h263/h263_motion.h"
#include "tests/support/cpu_tiers.h"

namespace norvex::h263 {
namespace {

// Each test runs once per tier, given by NORVEX_INSTANTIATE_TIERS below, and compares that tier's
// kernel set with the set returned by H263KernelsFor(0), byte for byte.
class H263Tiers : public ::testing::TestWithParam<test::CpuTier> {};

// Gives the same bytes for the same seed. About one byte in five is forced to 0 or 255 and the
// rest are uniform, so the ends of the 0..255 range turn up often.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng() % 5 == 0 ? 255 * (rng() & 1) : rng());
  return v;
}

TEST_P(H263Tiers, BlockFormsMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const H263Kernels k = H263KernelsFor(GetParam().word), c = H263KernelsFor(0);
  constexpr int32_t kStride = 37;
  const std::vector<uint8_t> ref = Noise(kStride * 20, 1), cur = Noise(kStride * 20, 2);
  // Stride 37 and these offsets give unaligned starts. The farthest read at kStride + 2 with a
  // half-sample step is 39 + 16 * 37 + 16 = 647, inside the 740-byte buffers.
  for (int at : {0, 1, 5, kStride + 2}) {
    EXPECT_EQ(k.sad16(cur.data() + at, ref.data() + at, kStride), c.sad16(cur.data() + at, ref.data() + at, kStride));
    for (int h = 0; h < 4; ++h) {
      // h runs through the four half-sample cases: full, horizontal, vertical, and both at h = 3.
      const int hx = h & 1, hy = h >> 1;
      uint8_t a[256], b[256];
      // The 16x16 prediction each form writes into a and b is compared as well as the returned
      // SAD.
      EXPECT_EQ(k.halfPelSad16(cur.data() + at, kStride, ref.data() + at, kStride, hx, hy, a),
                c.halfPelSad16(cur.data() + at, kStride, ref.data() + at, kStride, hx, hy, b));
      EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << at << " " << h;
      for (int n : {8, 16}) {
        // Rows of 19 bytes with a guard byte past each block row.
        std::vector<uint8_t> x(16 * 19, 0xA5), y(16 * 19, 0xA5);
        // An output stride of 19 leaves bytes n..18 of each row at 0xA5. Comparing the whole
        // vectors therefore also catches any write past n columns.
        k.predictBlock(ref.data() + at, kStride, hx, hy, n, x.data(), 19);
        c.predictBlock(ref.data() + at, kStride, hx, hy, n, y.data(), 19);
        EXPECT_EQ(x, y) << at << " " << h << " " << n;
      }
    }
    int32_t a[64], b[64];
    k.forwardDct(cur.data() + at, a, kStride);
    c.forwardDct(cur.data() + at, b, kStride);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
    k.forwardDctDiff(cur.data() + at, ref.data(), a, kStride);
    c.forwardDctDiff(cur.data() + at, ref.data(), b, kStride);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
  }
}

TEST_P(H263Tiers, DeadZoneAndPrefilterMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const H263Kernels k = H263KernelsFor(GetParam().word), c = H263KernelsFor(0);
  std::mt19937 rng(5);
  // Coefficients sit at the limit, at -limit or -limit - 1, at random, or at limit + 1. With limit
  // 0x7FFFFFFF, both limit + 1 and -limit - 1 become INT32_MIN, which tests the signed extreme.
  for (uint32_t limit : {0u, 1u, 7u, 1000u, 0x7FFFFFFFu}) {
    for (int trial = 0; trial < 50; ++trial) {
      int32_t coef[64];
      for (int32_t& v : coef) {
        const int32_t l = static_cast<int32_t>(limit);
        const uint32_t kind = rng() % 4;
        v = kind == 0   ? l
            : kind == 1 ? -l - (trial & 1)
            : kind == 2 ? static_cast<int32_t>(rng())
                        : static_cast<int32_t>(limit + 1u);
      }
      ASSERT_EQ(k.liveCoefficients(coef, limit), c.liveCoefficients(coef, limit)) << limit << " " << trial;
    }
  }
  // Widths 2..70 with outputs starting as copies of the input, so any byte a form leaves unwritten
  // must also match.
  for (int32_t w = 2; w <= 70; ++w) {
    const std::vector<uint8_t> original = Noise(size_t(w), uint32_t(w));
    std::vector<uint8_t> a = original, b = original;
    k.prefilterRow(original.data(), a.data(), w);
    c.prefilterRow(original.data(), b.data(), w);
    ASSERT_EQ(a, b) << w;
  }
}

TEST_P(H263Tiers, InterResidualMatchesC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const H263Kernels k = H263KernelsFor(GetParam().word), c = H263KernelsFor(0);
  std::mt19937 rng(7);
  constexpr int32_t kStride = 21;
  // DC alone, one row, one column and the full transform, with terms small, large and past 16 bits.
  for (int32_t mask : {0x0101, 0x0101 | 0x0A, 0x0101 | 0x4000, 0x0303, 0x01FF, 0xFF01, 0x8001, 0x0180, 0xFFFF}) {
    // Coefficients are uniform in -scale..scale. At 1 << 26 the modulus 2 * scale + 1 still fits
    // in uint32.
    for (int32_t scale : {1 << 12, 1 << 18, 1 << 26}) {
      for (int trial = 0; trial < 40; ++trial) {
        int32_t a[64], b[64];
        for (int32_t& v : a) v = static_cast<int32_t>(rng() % (2u * scale + 1)) - scale;
        std::memcpy(b, a, sizeof a);
        const std::vector<uint8_t> block = Noise(8 * kStride, rng());
        std::vector<uint8_t> x = block, y = block;
        // The block starts 3 bytes into its buffer. Its last pixel is at 3 + 7 * 21 + 7 = 157,
        // inside the 168 bytes.
        k.reconstructInter(a, x.data() + 3, kStride, mask);
        c.reconstructInter(b, y.data() + 3, kStride, mask);
        ASSERT_EQ(x, y) << mask << " " << scale << " " << trial;
        // The coefficient arrays are compared after the call too, so whatever a form does to its
        // input must match.
        ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << mask << " " << scale << " " << trial;
      }
    }
  }
}

TEST_P(H263Tiers, EncoderMeasuresMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const H263Kernels k = H263KernelsFor(GetParam().word), c = H263KernelsFor(0);
  constexpr int32_t kStride = 37;
  // The flat block of 200 gives deviation16 a constant input beside the noise.
  const std::vector<uint8_t> cur = Noise(kStride * 20, 3), flat(kStride * 20, 200);
  for (int at : {0, 3, kStride + 1}) {
    for (const std::vector<uint8_t>* p : {&cur, &flat})
      EXPECT_EQ(k.deviation16(p->data() + at, kStride), c.deviation16(p->data() + at, kStride)) << at;
    int32_t a[64], b[64];
    k.forwardDctHalf(cur.data() + at, a, kStride);
    c.forwardDctHalf(cur.data() + at, b, kStride);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << at;
    k.forwardDctHalfDiff(cur.data() + at, cur.data() + 300, a, kStride);
    c.forwardDctHalfDiff(cur.data() + at, cur.data() + 300, b, kStride);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << at;
  }
  // The eight half-pel and whole-pel neighbour SADs for each choice of readable rows (above, below) and
  // columns (left, right), alone and under the search patterns, the reference cut to exactly those
  // rows and columns.
  for (uint32_t edges = 0; edges < 16; ++edges) {
    const bool top = edges & 1, bottom = edges & 2, left = edges & 4, right = edges & 8;
    uint32_t inside = 0;
    for (int hy = top ? -1 : 0; hy <= (bottom ? 1 : 0); ++hy)
      for (int hx = left ? -1 : 0; hx <= (right ? 1 : 0); ++hx) inside |= 1u << (3 * (hy + 1) + hx + 1);
    inside &= ~(1u << 4);
    // lo and hi bound exactly the bytes the allowed neighbours can read. With no edges this is
    // 0..570, the bare 16x16 block. Because at = ref.data() - lo, any read beyond those bytes
    // leaves the vector.
    const int32_t lo = (top ? -kStride : 0) - (left ? 1 : 0), hi = (bottom ? 16 : 15) * kStride + 15 + (right ? 1 : 0);
    // Patterns 0..8 keep only the neighbours their SearchPatternTable row allows; pattern 9 keeps
    // every inside neighbour.
    for (int pattern = 0; pattern <= 9; ++pattern) {
      uint32_t allowed = inside;
      if (pattern < 9)
        for (int i = 0; i < 9; ++i)
          if (!SearchPatternTable[pattern][i]) allowed &= ~(1u << i);
      const uint32_t seed = edges * 10 + uint32_t(pattern);
      const std::vector<uint8_t> ref = Noise(size_t(hi - lo + 1), 10 + seed);
      const uint8_t* at = ref.data() - lo;
      const uint8_t* from = cur.data() + seed % 8;
      int32_t x[9], y[9];
      // Distinct negative fills make unwritten entries part of the comparison.
      for (int i = 0; i < 9; ++i) x[i] = y[i] = -1 - i;
      k.halfPelSads16(from, kStride, at, kStride, allowed, x);
      c.halfPelSads16(from, kStride, at, kStride, allowed, y);
      for (int i = 0; i < 9; ++i) ASSERT_EQ(x[i], y[i]) << edges << " " << pattern << " " << i;
      k.sad16Neighbours(from, at, kStride, allowed, x);
      c.sad16Neighbours(from, at, kStride, allowed, y);
      for (int i = 0; i < 9; ++i) ASSERT_EQ(x[i], y[i]) << edges << " " << pattern << " " << i;
    }
  }
}

TEST_P(H263Tiers, BgrRowsMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const H263Kernels k = H263KernelsFor(GetParam().word), c = H263KernelsFor(0);
  BuildH263DecColorTables();
  // Rows of 512 pixels (256 chroma samples): each luma value meets each value of u, then of v.
  constexpr int32_t kWidth = 512;
  std::vector<uint8_t> y0(kWidth), y1(kWidth), u(kWidth / 2), v(kWidth / 2);
  for (int pass = 0; pass < 256; ++pass) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // Over the 256 passes each chroma position meets shifting luma values. For x = 10 and pass
      // 3, y0 is 8 and y1 is 136; for x = 11 they are 8 and 137.
      y0[x] = static_cast<uint8_t>(x / 2 + pass);
      y1[x] = static_cast<uint8_t>(x / 2 + pass + 128 + (x & 1));
    }
    for (int32_t i = 0; i < kWidth / 2; ++i) {
      u[i] = static_cast<uint8_t>(i);
      v[i] = static_cast<uint8_t>(i * 7 + pass);
    }
    // v steps by 7 from pass, modulo 256. Odd passes swap the planes, so each channel gets both
    // the identity ramp and the stepped one.
    if (pass & 1) std::swap(u, v);
    std::vector<uint8_t> a(2 * 3 * kWidth, 0x5A), b = a;
    k.bgrRows(y0.data(), y1.data(), u.data(), v.data(), kWidth, a.data(), a.data() + 3 * kWidth);
    c.bgrRows(y0.data(), y1.data(), u.data(), v.data(), kWidth, b.data(), b.data() + 3 * kWidth);
    ASSERT_EQ(a, b) << pass;
  }
  // Every even width to 64 and from each side alone: nothing past the row, no row without an output.
  for (int32_t w = 2; w <= 64; w += 2) {
    for (int rows = 1; rows <= 3; ++rows) {
      std::vector<uint8_t> a(2 * 3 * 64 + 3, 0x5A), b = a;
      auto run = [&](const H263Kernels& f, std::vector<uint8_t>& o) {
        // The odd pointer offsets misalign all four inputs. rows 1 writes only the first output
        // row, rows 2 only the second, and rows 3 both; a null pointer stands for an absent row.
        // The 0x5A fill past 3 * w catches writes beyond the row.
        f.bgrRows(y0.data() + 3, y1.data() + 5, u.data() + 1, v.data() + 9, w, rows & 1 ? o.data() : nullptr,
                  rows & 2 ? o.data() + 3 * w : nullptr);
      };
      run(k, a);
      run(c, b);
      ASSERT_EQ(a, b) << w << " " << rows;
    }
  }
}

NORVEX_INSTANTIATE_TIERS(H263Tiers);

}  // namespace
}  // namespace norvex::h263
