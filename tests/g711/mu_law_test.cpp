// G711Compress against a mu-law rule written here on its own, the worked cases, and sox as a peer.
#include "codec/g711/mu_law.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "codec/norvex.h"
#include "tests/support/cpu_tiers.h"

namespace {

// The biased 16-bit coder (bias 132, clip 32635, segment by its end), except that magnitudes up to 123
// step by m / 8.
uint8_t ExpectedMuLaw(int32_t x) {
  // The magnitude is taken in int32_t, so -32768 becomes 32768 without overflow. The clip keeps m
  // + 132 at or below 32767, the last segment's end, so the segment loop always stops.
  int32_t m = x < 0 ? -x : x;
  if (m > 32635) m = 32635;
  int32_t code;
  // Small magnitudes: 123 >> 3 = 15, and 0x7F ^ 15 = 0x70, which with the sign bit gives the
  // worked case 0xF0. At 124 the biased path takes over: v = 256, so s = 1, the mantissa is (256
  // >> 4) & 0xF = 0, the code is 0x10, and the output is 0xEF.
  if (m <= 123) {
    code = m >> 3;
  } else {
    static const int32_t kSegmentEnd[8] = {0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};
    const int32_t v = m + 132;
    int32_t s = 0;
    while (v > kSegmentEnd[s]) ++s;
    // The segment goes in the high nibble and the four bits just below the segment's leading bit
    // form the mantissa. For 32635, v = 32767, s = 7, (32767 >> 10) & 0xF = 15, the code is 0x7F,
    // and the output is 0x80.
    code = (s << 4) | ((v >> (s + 3)) & 0xF);
  }
  // Codes are sent complemented, and non-negative samples carry 0x80. So 0 gives 0xFF and -1 gives
  // 0x7F.
  const int32_t inverted = 0x7F ^ code;
  return static_cast<uint8_t>(x >= 0 ? inverted | 0x80 : inverted);
}

std::vector<uint8_t> Compress(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size());
  G711Compress(out.data(), samples.data(), static_cast<int32_t>(samples.size()));
  return out;
}

TEST(G711Compress, EverySampleFollowsTheRule) {
  std::vector<int16_t> all(65536);
  // out[i] is the code for sample i - 32768, and the samples cover -32768..32767 in order.
  for (int32_t i = 0; i < 65536; ++i) all[i] = static_cast<int16_t>(i - 32768);
  const std::vector<uint8_t> out = Compress(all);
  int wrong = 0;
  for (int32_t i = 0; i < 65536; ++i) {
    // Every mismatch is counted, but only the first five are printed. The final EXPECT_EQ still
    // reports the total.
    if (out[i] != ExpectedMuLaw(i - 32768) && ++wrong <= 5) {
      ADD_FAILURE() << "sample " << i - 32768 << ": " << int(out[i]) << ", expected " << int(ExpectedMuLaw(i - 32768));
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(G711Compress, WorkedCases) {
  const struct {
    int16_t sample;
    uint8_t code;
  } kCases[] = {
      {0, 0xFF},   {-1, 0x7F},  {32767, 0x80}, {-32768, 0x00}, {4, 0xFF},      {7, 0xFF},
      {8, 0xFE},   {-4, 0x7F},  {-7, 0x7F},    {12, 0xFE},     {15, 0xFE},     {123, 0xF0},
      {124, 0xEF}, {125, 0xEF}, {32635, 0x80}, {32636, 0x80},  {-32635, 0x00}, {-32636, 0x00},
  };
  for (const auto& c : kCases) {
    const std::vector<uint8_t> out = Compress({c.sample});
    EXPECT_EQ(int(out[0]), int(c.code)) << "sample " << c.sample;
  }
}

TEST(G711Compress, CountZeroOrNegativeWritesNothing) {
  const int16_t src[4] = {0, 1, 2, 3};
  for (int32_t count : {0, -1, -65536}) {
    // The 0xA5 canaries must survive, both for a count of zero and for negative counts.
    uint8_t dst[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    G711Compress(dst, src, count);
    for (uint8_t b : dst) EXPECT_EQ(b, 0xA5) << "count " << count;
  }
}

// sox without dither works on 14 bits; on the multiples of 4 it differs from ours only where the
// lowest segment rounds: +-4, +-12, ... +-116, one code lower than ours.
TEST(G711Compress, AgreesWithSoxOnMultiplesOfFour) {
  // The shell's command -v tells whether sox is on the PATH.
  if (std::system("command -v sox > /dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  std::vector<int16_t> samples;
  for (int32_t x = -32768; x < 32768; x += 4) samples.push_back(static_cast<int16_t>(x));
  // mkdtemp replaces the XXXXXX with a unique name and creates the folder.
  char dir[] = "/tmp/norvex-g711-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string in = std::string(dir) + "/in.raw", out = std::string(dir) + "/out.raw";
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  }
  // -D turns off dither. The input is raw signed 16-bit little-endian mono at 8000 Hz, and the
  // output is 8-bit mu-law. 2>&1 routes sox's messages into the same stream.
  const std::string cmd = "sox -D -t raw -r 8000 -e signed-integer -b 16 -c 1 -L '" + in +
                          "' -t raw -e mu-law -b 8 -c 1 '" + out + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream f(out, std::ios::binary);
  const std::vector<uint8_t> sox((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The folder is removed before the assertions below, so a failed check does not leave it behind.
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  ASSERT_EQ(sox.size(), samples.size());
  const std::vector<uint8_t> ours = Compress(samples);
  std::vector<int32_t> differing;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (ours[i] != sox[i]) {
      differing.push_back(samples[i]);
      // At each difference, ours must be exactly one more than sox's byte.
      EXPECT_EQ(int(ours[i]), sox[i] + 1) << "sample " << samples[i];
    }
  }
  std::vector<int32_t> expected;
  // The samples rise in order, so the vector comparison also checks that the differences fall at
  // -116, -108, ..., 116 and nowhere else: 30 values.
  for (int32_t m = -116; m <= 116; m += 8) expected.push_back(m);
  EXPECT_EQ(differing, expected);
}

class G711Tiers : public ::testing::TestWithParam<norvex::test::CpuTier> {};

// Every sample through the tier's form, at each count's tail (0..40 past whole steps), against the
// table; the byte after the last stays as it was.
TEST_P(G711Tiers, MatchTheTable) {
  NORVEX_REQUIRE_TIER(GetParam());
  const norvex::G711Kernels k = norvex::G711KernelsFor(GetParam().word);
  std::vector<int16_t> all(65536);
  for (int32_t i = 0; i < 65536; ++i) all[i] = static_cast<int16_t>(i * 40503);  // every value, scattered
  // One byte past the last sample keeps the 0xA5 canary, so a tier form that writes too far shows
  // up there.
  std::vector<uint8_t> out(all.size() + 1, 0xA5);
  k.muLaw(out.data(), all.data(), static_cast<int32_t>(all.size()));
  // The table is indexed by the sample's 16 bits as unsigned, so -1 reads entry 65535.
  for (int32_t i = 0; i < 65536; ++i) ASSERT_EQ(out[i], norvex::MuLawTable[static_cast<uint16_t>(all[i])]) << all[i];
  for (int32_t count = 0; count <= 104; ++count) {
    std::vector<uint8_t> tail(size_t(count) + 1, 0xA5);
    // The source starts 7 samples in, so it is off any aligned boundary. Each short run must match
    // the full run's bytes and leave the byte after it untouched.
    k.muLaw(tail.data(), all.data() + 7, count);
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(tail[i], out[7 + i]) << count;
    ASSERT_EQ(tail[count], 0xA5) << count;
  }
}

NORVEX_INSTANTIATE_TIERS(G711Tiers);

}  // namespace
