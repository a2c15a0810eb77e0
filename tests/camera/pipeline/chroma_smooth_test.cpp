/*
 * Tests SmoothChromaI420 on I420 input: the luma plane passes through, chroma samples in the first
 * and last columns are kept, and inner samples are averaged with their neighbours. A second test
 * holds each CPU tier's kernels to the C form.
 */
#include "codec/camera/pipeline/chroma_smooth.h"

#include <gtest/gtest.h>

#include "tests/camera/pipeline/camera_fixture.h"
#include "tests/support/cpu_tiers.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::RandomBytes;
using testing::StepDecoder;

TEST(ChromaSmooth, KeepsEdgesAndConstantPlanes) {
  const int w = 8, h = 6, cw = 4, ch = 3;
  Bytes src = RandomBytes(w * h, 4);
  const Bytes u = {10, 20, 40, 80, 0, 50, 250, 5, 9, 9, 0, 255};
  src.insert(src.end(), u.begin(), u.end());
  src.insert(src.end(), cw * ch, 77);  // constant V
  const QJPGDecoder d = StepDecoder(w, h);
  Bytes dst(src.size());
  SmoothChromaI420(&d, dst.data(), src.data(), w, h);
  EXPECT_TRUE(std::equal(src.begin(), src.begin() + w * h, dst.begin()));
  // U is 4x3. In the top and bottom rows an inner sample averages itself with its left and right
  // neighbours; in the middle row it also takes the samples above and below. Division truncates,
  // so (1,1) gives 329 / 5 = 65.
  const Bytes want = {
      10, (10 + 20 + 40) / 3, (20 + 40 + 80) / 3, 80, 0, (20 + 9 + 0 + 50 + 250) / 5, (40 + 0 + 50 + 250 + 5) / 5, 5,
      9,  (9 + 9 + 0) / 3,    (9 + 0 + 255) / 3,  255};
  EXPECT_EQ(Bytes(dst.begin() + w * h, dst.begin() + w * h + 12), want);
  EXPECT_EQ(Bytes(dst.begin() + w * h + 12, dst.end()), Bytes(12, 77));
}

// Each tier's smoothing against the C form: planes whose inner rows leave tails after the 64-sample
// steps, rows too short for one, random samples and samples near 255 (the largest sums).
class ChromaSmoothTiers : public ::testing::TestWithParam<test::CpuTier> {};

TEST_P(ChromaSmoothTiers, MatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const ChromaSmoothKernels k = ChromaSmoothKernelsFor(GetParam().word);
  const int sizes[][2] = {{2, 2}, {4, 6}, {6, 4}, {130, 6}, {132, 14}, {134, 8}, {260, 10}, {400, 6}};
  uint32_t seed = 40;
  for (const auto& size : sizes)
    for (int lo : {0, 240}) {
      const int w = size[0], h = size[1];
      // Each case draws a fresh seed, and the buffer holds w*h luma samples plus two quarter-size
      // chroma planes.
      const Bytes src = RandomBytes(size_t(w) * h * 3 / 2, ++seed, lo, 255);
      const QJPGDecoder d = StepDecoder(w, h);
      Bytes fast(src.size()), plain(src.size());
      SmoothChromaI420With(k, &d, fast.data(), src.data(), w, h);
      SmoothChromaI420C(&d, plain.data(), src.data(), w, h);
      ASSERT_EQ(fast, plain) << w << "x" << h << " from " << lo;
    }
}
NORVEX_INSTANTIATE_TIERS(ChromaSmoothTiers);

}  // namespace
}  // namespace norvex
