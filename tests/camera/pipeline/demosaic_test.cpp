#include "codec/camera/pipeline/demosaic.h"

#include <gtest/gtest.h>

#include "tests/camera/pipeline/camera_fixture.h"
#include "tests/support/cpu_tiers.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::StepDecoder;

using Demosaic = void (*)(const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t);
constexpr Demosaic kDemosaics[] = {DemosaicEdgeDirected, DemosaicBilinear};

// Output byte (0 B, 1 G, 2 R) seen at (y, x) for each phase.
int ColorAt(int phase, int y, int x) {
  static const int colors[4][4] = {{1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};
  return colors[phase][2 * (y & 1) + (x & 1)];
}

Bytes UniformBayer(int phase, int w, int h, const uint8_t bgr[3]) {
  Bytes m(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m[size_t(y) * w + x] = bgr[ColorAt(phase, y, x)];
  return m;
}

TEST(Demosaic, UniformColourEveryPhaseAndSize) {
  const uint8_t colours[][3] = {{30, 90, 200}, {255, 0, 128}, {0, 255, 0}, {77, 77, 77}};
  const int sizes[][2] = {{4, 4}, {8, 6}, {12, 10}};
  for (Demosaic demosaic : kDemosaics)
    for (int phase = 0; phase < 4; ++phase)
      for (const auto& bgr : colours)
        for (const auto& size : sizes) {
          const int w = size[0], h = size[1];
          const Bytes src = UniformBayer(phase, w, h, bgr);
          const QJPGDecoder d = StepDecoder(w, h);
          Bytes dst(3 * src.size());
          demosaic(&d, dst.data(), src.data(), w, h, phase);
          for (size_t i = 0; i < src.size(); ++i)
            ASSERT_TRUE(dst[3 * i] == bgr[0] && dst[3 * i + 1] == bgr[1] && dst[3 * i + 2] == bgr[2])
                << "phase " << phase << " " << w << "x" << h << " pixel " << i << " colour " << int(bgr[0]);
        }
}

TEST(Demosaic, UnknownPhaseOrSizeWritesNothing) {
  const Bytes src(8 * 8, 50);
  const QJPGDecoder d = StepDecoder(8, 8);
  for (Demosaic demosaic : kDemosaics) {
    Bytes dst(3 * 8 * 8, 0xEE);
    demosaic(&d, dst.data(), src.data(), 8, 8, 4);
    demosaic(&d, dst.data(), src.data(), 8, 8, -1);
    demosaic(&d, dst.data(), src.data(), 2, 8, 0);
    demosaic(&d, dst.data(), src.data(), 7, 8, 0);
    EXPECT_EQ(dst, Bytes(dst.size(), 0xEE));
  }
}

// A single sample on a flat picture of 100: kept within 48 of its neighbours, replaced beyond.
TEST(Demosaic, DefectThresholds) {
  struct Case {
    int y, x, value, expected;
  } cases[] = {
      {4, 4, 148, 148}, {4, 4, 160, 100}, {4, 4, 52, 52}, {4, 4, 51, 100},  // green site
      {4, 5, 148, 148}, {4, 5, 149, 100}, {4, 5, 52, 52}, {4, 5, 51, 100},  // red site
  };
  for (const Case& c : cases) {
    Bytes src(10 * 10, 100);
    src[c.y * 10 + c.x] = static_cast<uint8_t>(c.value);
    const QJPGDecoder d = StepDecoder(10, 10);
    Bytes dst(3 * src.size());
    DemosaicEdgeDirected(&d, dst.data(), src.data(), 10, 10, 0);
    EXPECT_EQ(dst[3 * (c.y * 10 + c.x) + ColorAt(0, c.y, c.x)], c.expected) << c.value;
  }
}

// Left columns 0, the rest 200: green at a red site follows the edge (above and below).
TEST(Demosaic, RedSiteOnVerticalEdgeTakesVerticalGreen) {
  Bytes patch(25);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) patch[y * 5 + x] = x < 2 ? 0 : 200;
  const QJPGDecoder d = StepDecoder(5, 5);
  const RedBlueSiteColors rb = InterpolateAtRedBlue(&patch[12], 5, &d);
  EXPECT_EQ(rb.green, 200);
  EXPECT_EQ(rb.own, 200);
}

// Columns 0, 1, w-2 and w-1 of the inner rows on a random mosaic, against the rule written out: at the
// picture's edge the one inner neighbour stands in for the pair, and every average rounds.
TEST(Demosaic, EdgeDirectedBorderColumns) {
  const int w = 10, h = 8;
  const Bytes src = testing::RandomBytes(w * h, 5);
  auto s = [&](int y, int x) { return int(src[size_t(y) * w + x]); };
  const QJPGDecoder d = StepDecoder(w, h);
  for (int phase = 0; phase < 4; ++phase) {
    Bytes dst(3 * src.size());
    DemosaicEdgeDirected(&d, dst.data(), src.data(), w, h, phase);
    for (int y = 2; y + 2 < h; ++y)
      for (int x : {0, 1, w - 2, w - 1}) {
        const int own = ColorAt(phase, y, x);
        const int in = x == 0 ? 1 : x == w - 1 ? w - 2 : -1;
        const int vertical = (s(y - 1, x) + s(y + 1, x) + 1) >> 1;
        int want[3];
        want[own] = s(y, x);
        if (own == 1) {
          want[ColorAt(phase, y, x ^ 1)] = in >= 0 ? s(y, in) : (s(y, x - 1) + s(y, x + 1) + 1) >> 1;
          want[ColorAt(phase, y ^ 1, x)] = vertical;
        } else if (in >= 0) {
          want[1] = vertical;
          want[2 - own] = (s(y - 1, in) + s(y + 1, in) + 1) >> 1;
        } else {
          want[1] = (s(y, x - 1) + s(y, x + 1) + s(y - 1, x) + s(y + 1, x) + 2) >> 2;
          want[2 - own] = (s(y - 1, x - 1) + s(y - 1, x + 1) + s(y + 1, x - 1) + s(y + 1, x + 1) + 2) >> 2;
        }
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(dst[3 * (size_t(y) * w + x) + c], want[c]) << "phase " << phase << " at " << y << "," << x;
      }
  }
}

// Rows of distinct levels: the colour a row lacks comes from the row below, the last pair from above.
TEST(Demosaic, BilinearReferenceRowsWithHeightSix) {
  const int w = 8, h = 6;
  Bytes src(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src[y * w + x] = static_cast<uint8_t>(20 * (y + 1));
  const QJPGDecoder d = StepDecoder(w, h);
  Bytes dst(3 * src.size());
  DemosaicBilinear(&d, dst.data(), src.data(), w, h, 0);
  const int reference[h] = {1, 2, 3, 4, 3, 4};
  for (int y = 0; y < h; ++y) {
    const int missing = (y & 1) ? 2 : 0;  // phase 0: even rows lack blue, odd rows red
    for (int x = 0; x < w; ++x) EXPECT_EQ(dst[3 * (y * w + x) + missing], 20 * (reference[y] + 1)) << y << "," << x;
  }
}

// Every tier's forms against the per-site ones on random, sparse-spiked and edgy mosaics.
class DemosaicTiers : public ::testing::TestWithParam<test::CpuTier> {};

TEST_P(DemosaicTiers, MatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const DemosaicKernels k = DemosaicKernelsFor(GetParam().word);
  const int sizes[][2] = {{4, 4}, {20, 6}, {34, 8}, {38, 10}, {64, 12}, {66, 6}, {68, 8}, {70, 6}, {102, 14}, {134, 6}};
  for (const auto& size : sizes)
    for (uint32_t seed = 0; seed < 6; ++seed) {
      const int w = size[0], h = size[1];
      Bytes src = testing::RandomBytes(size_t(w) * h, seed);
      if (seed % 3 == 1) {  // flat with spikes: the defect test fires
        for (size_t i = 0; i < src.size(); ++i) src[i] = i % 7 == 0 ? src[i] : 120;
      } else if (seed % 3 == 2) {  // steps: every edge rule is taken
        for (size_t i = 0; i < src.size(); ++i) src[i] = ((i % w) / 3 + (i / w) / 2) % 2 ? 230 : 15;
      }
      for (int phase = 0; phase < 4; ++phase) {
        const QJPGDecoder d = StepDecoder(w, h);
        Bytes fast(3 * src.size()), plain(3 * src.size());
        DemosaicEdgeDirectedWith(k, &d, fast.data(), src.data(), w, h, phase);
        DemosaicEdgeDirectedC(&d, plain.data(), src.data(), w, h, phase);
        ASSERT_EQ(fast, plain) << "edge-directed " << w << "x" << h << " seed " << seed << " phase " << phase;
        DemosaicBilinearWith(k, &d, fast.data(), src.data(), w, h, phase);
        DemosaicBilinearC(&d, plain.data(), src.data(), w, h, phase);
        ASSERT_EQ(fast, plain) << "bilinear " << w << "x" << h << " seed " << seed << " phase " << phase;
      }
    }
}
NORVEX_INSTANTIATE_TIERS(DemosaicTiers);

}  // namespace
}  // namespace norvex
