// Exact figures of the encoder, its tables and transforms, and the decoder's colour tables.
#include <gtest/gtest.h>

#include "codec/h263/h263_bitstream.h"
#include "codec/h263/h263_decoder.h"
#include "codec/h263/h263_dsp.h"
#include "codec/h263/h263_forward_dct.h"
#include "codec/h263/h263_motion.h"
#include "codec/h263/h263_reconstruct.h"
#include "codec/h263/h263_tables.h"
#include "tests/h263/h263_pictures.h"

namespace norvex::h263::test {
namespace {

// Packed from the four format characters, the same way as the YUY2, YV12 and MJPG codes in the
// table below.
constexpr DWORD kI420 = MakeFourCC('I', '4', '2', '0');

TEST(H263Exact, OpenResults) {
  struct Case {
    int32_t w, h;
    DWORD compression;
    WORD bits;
    intptr_t expected;  // 1: an encoder
    // Rows added under the picture; the encoder's height is the picture height plus these, e.g.
    // 120 + 8 = 128 and 466 + 14 = 480.
    int32_t padRows;
  };
  // A negative expected value is the handle the open returns: -1 here for MJPG and for 16-bit
  // BI_RGB, -2 for the sizes 200 x 144, 176 x 143, 176 x 128, 176 x -144 and 176 x 146.
  const Case cases[] = {
      {160, 120, kI420, 12, 1, 8},
      {176, 144, BI_RGB, 24, 1, 0},
      {128, 96, MakeFourCC('Y', 'U', 'Y', '2'), 16, 1, 0},
      {640, 466, MakeFourCC('Y', 'V', '1', '2'), 12, 1, 14},
      {200, 144, kI420, 12, -2, 0},
      {176, 144, MakeFourCC('M', 'J', 'P', 'G'), 24, -1, 0},
      {176, 144, BI_RGB, 16, -1, 0},
      {176, 143, kI420, 12, -2, 0},
      {176, 128, kI420, 12, -2, 0},
      {176, -144, kI420, 12, -2, 0},
      {176, 146, kI420, 12, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bits " << c.bits);
    Encoder enc(Header(c.w, c.h, c.compression, c.bits));
    // For a rejected open only the returned handle is compared; state() is never read.
    if (c.expected < 0) {
      EXPECT_EQ(enc.handle, c.expected);
      continue;
    }
    ASSERT_TRUE(enc.ok());
    EXPECT_EQ(enc.state().padRows, c.padRows);
    EXPECT_EQ(enc.state().height, c.h + c.padRows);
  }
}

TEST(H263Exact, OpenSetsFormatAndRefreshCounters) {
  Encoder small(Header(160, 120, kI420, 12));
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small.state().ptype, 0x1000 + (6 << 5));
  // Counts of 16 x 16 macroblocks over the padded size: 160 / 16 = 10 and 128 / 16 = 8, not 120 /
  // 16.
  EXPECT_EQ(small.state().mbColumns, 10);
  EXPECT_EQ(small.state().mbRows, 8);
  Encoder enc(Header(640, 480, kI420, 12));
  ASSERT_TRUE(enc.ok());
  const H263EncoderState& s = enc.state();
  EXPECT_EQ(s.ptype, 0x1000 + (5 << 5));
  // refresh is indexed [row][column] over 40 macroblock columns, so [2][18] is 2 x 40 + 18 = 98
  // and [3][0] is 120.
  EXPECT_EQ(s.refresh[0][0], 98);
  EXPECT_EQ(s.refresh[2][18], 0);   // raster index 98
  EXPECT_EQ(s.refresh[3][0], -22);  // raster index 120
  // Input frames start grey, reconstructions zero.
  EXPECT_EQ(s.frames[1].y[0], 128);
  EXPECT_EQ(s.frames[1].cr[0], 128);
  EXPECT_EQ(s.frames[2].y[0], 0);
}

// Reads count bits most significant first from bit offset at; bit at + i is bit 7 - (at + i) % 8
// of byte (at + i) / 8. count must stay at or below 32.
uint32_t Field(const std::vector<uint8_t>& b, size_t at, int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 1) | ((b[(at + i) / 8] >> (7 - (at + i) % 8)) & 1);
  return v;
}

TEST(H263Exact, TemporalReferenceAndPictureType) {
  Encoder enc(Header(176, 144, kI420, 12));
  ASSERT_TRUE(enc.ok());
  const auto pic = InLayout(MakePlanes(176, 144, 0), Layout::kI420);
  std::vector<uint8_t> out(65536);
  // A null buffer and a quantiser out of range code nothing and move nothing.
  EXPECT_EQ(H263Compress(enc.handle, 1, 8, nullptr, pic.data()), 1);
  EXPECT_EQ(H263Compress(enc.handle, 1, 0, out.data(), pic.data()), 0);
  EXPECT_EQ(H263Compress(enc.handle, 0, 32, out.data(), pic.data()), 0);
  const struct {
    int32_t intra;
    uint32_t tr, ptype;
  } steps[] = {{1, 0, 0x1040}, {0, 1, 0x1050}, {0, 2, 0x1050}, {1, 3, 0x1040}, {1, 4, 0x1040}, {0, 5, 0x1050}};
  for (const auto& step : steps) {
    const auto bits = enc.Compress(step.intra, 8, pic);
    ASSERT_FALSE(bits.empty());
    // The 22-bit picture start code, then 8 bits of temporal reference, 13 of picture type and 5
    // of quantiser, which must equal the 8 passed in.
    EXPECT_EQ(Field(bits, 0, 22), 0x20u);
    EXPECT_EQ(Field(bits, 22, 8), step.tr);
    EXPECT_EQ(Field(bits, 30, 13), step.ptype);
    EXPECT_EQ(Field(bits, 43, 5), 8u);
  }
}

TEST(H263Exact, GreyPicturesAndAllSkipP) {
  Encoder enc(Header(176, 144, kI420, 12));
  ASSERT_TRUE(enc.ok());
  const std::vector<uint8_t> grey(176 * 144 * 3 / 2, 128);
  const auto i = enc.Compress(1, 8, grey);
  EXPECT_EQ(i.size(), 663u);
  // A grey intra picture at qp 8 reconstructs exactly, so every luma and chroma byte stays 128.
  const uint8_t* r = H263EncoderReconstruction(enc.state());
  EXPECT_TRUE(std::all_of(r, r + enc.FrameBytes(), [](uint8_t v) { return v == 128; }));
  // Each macroblock: MCBPC 1, CBPY 0011, six INTRADC 255.
  EXPECT_EQ(Field(i, 50, 5 + 8), 0b10011u << 8 | 0xFF);
  const auto p = enc.Compress(0, 8, grey);
  // 99 macroblocks (11 x 9) of one set bit each fill bits 50 to 148, and three zero bits pad to
  // 152 bits, 19 bytes.
  EXPECT_EQ(p.size(), 19u);
  for (size_t bit = 50; bit < 50 + 99; ++bit) EXPECT_EQ(Field(p, bit, 1), 1u);
  EXPECT_EQ(Field(p, 149, 3), 0u);  // zero padding
}

TEST(H263Exact, IntraDcLevels) {
  const struct {
    int32_t dcOutput;
    int32_t sent;
    int32_t coefficient;
  } cases[] = {
      {128 * 64, 255, 128 * 8192}, {0, 1, 8192}, {255 * 64, 254, 254 * 8192}, {100 * 64 + 63, 100, 100 * 8192}};
  for (const auto& c : cases) {
    // Only the DC is set; the other 63 coefficients start zero.
    int32_t coef[64] = {c.dcOutput};
    VlcCode codes[64];
    int32_t count = 0, mask = 0, coded = 0;
    // The arguments are the block, the event list and its count, the intra flag, the quantiser,
    // the coefficient mask and the coded flag; the block is overwritten with its dequantised
    // values.
    QuantizeBlock(coef, codes, &count, 1, 8, &mask, &coded);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(codes[0].length, 8);
    EXPECT_EQ(codes[0].code, c.sent);
    EXPECT_EQ(coef[0], c.coefficient);
    EXPECT_EQ(mask, 0x0101);
    // The intra DC alone leaves the coded flag at 0, though it adds one event and sets mask
    // 0x0101.
    EXPECT_EQ(coded, 0);
  }
}

TEST(H263Exact, CoefficientEvents) {
  const struct {
    int32_t last, run, level, code, length;
  } cases[] = {
      {1, 0, 1, 0b01110, 5},
      {1, 0, -1, 0b01111, 5},
      {0, 0, 1, 0b100, 3},
      {0, 0, -12, 0b000001000001, 12},
      {0, 26, 1, 0b0000010101110, 13},
      {0, 27, 1, 0x18000 + 27 * 256 + 1, 22},
      {1, 2, 2, 0x18000 + 0x4000 + 2 * 256 + 2, 22},
      {0, 3, -5, 0x18000 + 0x300 + 0xFB, 22},
      {1, 40, -1, 0b0000010111111, 13},
      {0, 0, 13, 0x18000 + 13, 22},
      {0, 0, -127, 0x18000 + 0x81, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last << " " << c.run << " " << c.level);
    int32_t code = 0, length = 0;
    if (c.last) {
      CodeLastCoefficientEvent(&code, &length, c.run, c.level);
    } else {
      CodeCoefficientEvent(&code, &length, c.run, c.level);
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(length, c.length);
  }
  // Vector differences wrap into -32..31.
  EXPECT_EQ(MvdIndex(-33), 63);
  EXPECT_EQ(MvdIndex(32), 0);
  EXPECT_EQ(MvdIndex(0), 32);
  EXPECT_EQ(kMvdCodes[32].length, 1);
}

TEST(H263Exact, CodeListsAreWholeAndPrefixFree) {
  // Every event of the list decodes back to itself through the decoder's table.
  for (const TcoefEntry& e : kTcoefList) {
    ASSERT_GT(e.length, 0);
    // The code is shifted up to the peek width, so this reads the first table entry of the code's
    // range; value packs last x 4096 + run x 16 + level.
    const VlcDecode d = kTcoefDecode.e[e.code << (kTcoefPeekBits - e.length)];
    EXPECT_EQ(d.length, e.length);
    EXPECT_EQ(d.value, e.last * 4096 + e.run * 16 + e.level);
  }
  for (int i = 0; i < 64; ++i) {
    const VlcCode c = kMvdCodes[i];
    const VlcDecode d = kMvdDecode.e[c.code << (kMvdPeekBits - c.length)];
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(d.value, i - 32);
  }
}

TEST(H263Exact, QuantiserTables) {
  // Both are 65536 / qp truncated: 2184.53 gives 2184 and 9362.29 gives 9362.
  EXPECT_EQ(QuantReciprocal[30], 2184);
  EXPECT_EQ(QuantReciprocal[7], 9362);
  // For zig-zag positions 0 to 5: high byte 1 << row, low byte 1 << column of the natural index,
  // e.g. position 5 is row 0, column 2, giving 0x0104.
  const uint16_t masks[] = {0x0101, 0x0102, 0x0201, 0x0401, 0x0202, 0x0104};
  for (int p = 0; p < 6; ++p) EXPECT_EQ(CoefficientMask[p], masks[p]);
  // Indexed by zig-zag position: positions 1 and 2 are natural 1 and 8, both 1303; position 63 is
  // natural 63.
  EXPECT_EQ(DequantPrescale[0], 1024);
  EXPECT_EQ(DequantPrescale[1], 1303);
  EXPECT_EQ(DequantPrescale[2], 1303);
  EXPECT_EQ(DequantPrescale[63], 741);
  // Skip thresholds.
  EXPECT_EQ(SkipThreshold(11), 200);
  // 12 and 31 give 16 x qp (192, 496); 11 gives 200 rather than 176.
  EXPECT_EQ(SkipThreshold(12), 192);
  EXPECT_EQ(SkipThreshold(31), 496);
}

TEST(H263Exact, QuantizerDeadZoneAndReconstruction) {
  // Inter at qp 8 (R 8192, dead zone 4): 84 - 4 = 80 gives level 0; 100 - 4 = 96 gives level 0 too
  // (96 x 8192 >> 20 = 0); 140 - 4 = 136 gives 1 and reconstructs 8 x 3 - 1 = 23 times the prescale.
  int32_t coef[64] = {};
  coef[0] = 140;
  coef[1] = -100;
  VlcCode codes[64];
  int32_t count = 0, mask = 0, coded = 0;
  QuantizeBlock(coef, codes, &count, 0, 8, &mask, &coded);
  EXPECT_EQ(coded, 1);
  EXPECT_EQ(mask, 0x0101);
  // The coefficient comes back as its reconstruction times the position-0 prescale, 1024.
  EXPECT_EQ(coef[0], 23 * 1024);
  EXPECT_EQ(coef[1], 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(codes[0].code, 0b01110);  // LAST, run 0, +1
  // Coefficient 63 is never coded.
  int32_t high[64] = {};
  high[63] = 5000;
  count = 0;
  QuantizeBlock(high, codes, &count, 0, 2, &mask, &coded);
  EXPECT_EQ(coded, 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(high[63], 0);
}

TEST(H263Exact, ForwardTransforms) {
  uint8_t flat[64];
  std::fill(flat, flat + 64, 77);
  int32_t out[64];
  H263ForwardDct(flat, out, 8);
  // No scaling on the DC: sum of the 64 pixels, 64 x 77.
  EXPECT_EQ(out[0], 64 * 77);
  EXPECT_TRUE(std::all_of(out + 1, out + 64, [](int32_t v) { return v == 0; }));
  H263ForwardDctHalf(flat, out, 8);
  EXPECT_EQ(out[0], 64 * 77);
  EXPECT_TRUE(std::all_of(out + 1, out + 64, [](int32_t v) { return v == 0; }));
  uint8_t ramp[64];
  for (int i = 0; i < 64; ++i) ramp[i] = static_cast<uint8_t>(i % 8);
  H263ForwardDct(ramp, out, 8);
  // All rows are equal, so only row 0 carries output; out[0] is 8 rows x (0 + 1 + ... + 7) = 224.
  const int32_t row0[8] = {224, -128, 0, -16, 0, -24, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], row0[k]) << k;
  EXPECT_TRUE(std::all_of(out + 8, out + 64, [](int32_t v) { return v == 0; }));
  // Half form: p = a0 - a3 = -1, q = 0 gives y1 = (-656) asr 8 = -3.
  const int32_t a[8] = {0, 0, 0, 0, 0, 0, 1, 0};
  int32_t half[8];
  uint8_t row[8];
  for (int k = 0; k < 8; ++k) row[k] = static_cast<uint8_t>(a[k]);
  FdctRowHalf(row, half);
  EXPECT_EQ(half[1], -3);
  uint8_t zero[64] = {};
  H263ForwardDctDiff(flat, flat, out, 8);
  EXPECT_TRUE(std::all_of(out, out + 64, [](int32_t v) { return v == 0; }));
  H263ForwardDctHalfDiff(zero, zero, out, 8);
  EXPECT_TRUE(std::all_of(out, out + 64, [](int32_t v) { return v == 0; }));
}

TEST(H263Exact, ReconstructionCases) {
  uint8_t px[64];
  int32_t coef[64] = {};
  auto flatValue = [&](uint8_t v) { return std::all_of(px, px + 64, [v](uint8_t p) { return p == v; }); };
  const struct {
    int32_t dc;
    uint8_t pixel;
  } intra[] = {{128 * 8192, 128}, {300 * 8192, 255}, {-8192, 0}};
  for (const auto& c : intra) {
    std::fill(coef, coef + 64, 0);
    coef[0] = c.dc;
    ReconstructIntraBlock(coef, px, 8, 0x0101);
    EXPECT_TRUE(flatValue(c.pixel)) << c.dc;
  }
  // Inter, uncoded: the prediction; coded with mask 0: still the prediction (4096 asr 13 = 0).
  uint8_t pred[64];
  for (int i = 0; i < 64; ++i) pred[i] = static_cast<uint8_t>(i * 4);
  std::fill(coef, coef + 64, 12345);
  // With the coded flag 0 the coefficients are ignored and the prediction is copied.
  ReconstructBlock(0, coef, pred, px, 8, 0x0101, 0);
  EXPECT_EQ(0, std::memcmp(px, pred, 64));
  std::fill(coef, coef + 64, 0);
  ReconstructBlock(0, coef, pred, px, 8, 0, 1);
  EXPECT_EQ(0, std::memcmp(px, pred, 64));
  // Mask 0x0101 inter: every pixel gains the DC, clamped.
  std::fill(coef, coef + 64, 0);
  // (10 x 8192 + 4096) asr 13 = 10, added to each pixel of the prediction.
  coef[0] = 10 * 8192;
  ReconstructBlock(0, coef, pred, px, 8, 0x0101, 1);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(px[i], std::min(255, pred[i] + 10));
  // Mask 0x01FF: row 0 only, all rows equal. Mask 0xFF01: column 0 only, every row flat.
  std::fill(coef, coef + 64, 0);
  coef[0] = 100 * 8192;
  // Each coefficient is a level times the prescale at its natural index: index 1 is 1303 and index
  // 3 is 738.
  coef[1] = 20 * 1303;
  coef[3] = -9 * 738;
  ReconstructIntraBlock(coef, px, 8, 0x01FF);
  for (int r = 1; r < 8; ++r) EXPECT_EQ(0, std::memcmp(px, px + 8 * r, 8));
  EXPECT_NE(px[0], px[7]);
  std::fill(coef, coef + 64, 0);
  coef[0] = 100 * 8192;
  // The same levels down column 0, at natural indexes 8 and 24, whose prescales are also 1303 and
  // 738.
  coef[8] = 20 * 1303;
  coef[24] = -9 * 738;
  ReconstructIntraBlock(coef, px, 8, 0xFF01);
  for (int r = 0; r < 8; ++r)
    for (int k = 1; k < 8; ++k) EXPECT_EQ(px[8 * r + k], px[8 * r]);
  EXPECT_NE(px[0], px[56]);
  // The same row through the row-only and the full form: different constants, close results.
  int32_t a[64] = {}, b[64] = {};
  a[0] = b[0] = 100 * 8192;
  a[1] = b[1] = 20 * 1303;
  a[3] = b[3] = -9 * 738;
  uint8_t viaRow[64], viaFull[64];
  IdctRowOnlyStore(a, viaRow, 8);
  // Column mask 0x0B selects columns 0, 1 and 3, the only columns holding coefficients.
  IdctStoreFull(b, viaFull, 8, 0x0B);
  for (int i = 0; i < 64; ++i) EXPECT_LE(std::abs(viaRow[i] - viaFull[i]), 2);
}

TEST(H263Exact, DecoderColourTables) {
  // The tables are read only after a decoder has been opened and closed.
  H263DecClose(H263DecOpen());
  EXPECT_EQ(H263DecColors.GfromU[3], 196);
  EXPECT_EQ(H263DecColors.GfromV[3], 407);
  EXPECT_EQ(H263DecColors.Yterm[16], 0);
  EXPECT_EQ(H263DecColors.RfromV[128], 0);
  EXPECT_EQ(H263DecColors.BfromU[255], 1025);  // 8.072 x 127 = 1025.14
}

TEST(H263Exact, SadFormsAgree) {
  std::vector<uint8_t> a(48 * 20), b(48 * 20);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<uint8_t>(Hash(static_cast<uint32_t>(i)));
    b[i] = static_cast<uint8_t>(Hash(static_cast<uint32_t>(i + 999)));
  }
  // Offsets 1, 7 and 51 are unaligned; at offset 51 the last byte read is 51 + 15 x 48 + 15 = 786,
  // inside the 960 bytes.
  for (int off : {0, 1, 7, 48 + 3})
    EXPECT_EQ(Sad16(a.data() + off, b.data() + off, 48), H263Dsp.sad16(a.data() + off, b.data() + off, 48));
  std::vector<uint8_t> z(16 * 16, 0), f(16 * 16, 255);
  // Sixteen rows of sixteen pixels each differing by 255 give the largest sum, 65280.
  EXPECT_EQ(H263Dsp.sad16(z.data(), f.data(), 16), 255 * 256);
}

}  // namespace
}  // namespace norvex::h263::test
