// Decoder paths our encoder never writes, on small hand-built pictures of 128x96 (8 x 6 macroblocks):
// refusals and their place in the data, header fields, GOB headers, quantiser changes, vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/h263/h263_decoder.h"

namespace norvex::h263::test {
namespace {

constexpr int32_t kW = 128, kH = 96, kCols = 8, kRows = 6;
constexpr size_t kFrameBytes = kW * kH * 3 / 2, kRgbBytes = kW * kH * 3;

// MSB-first bit writer; codes are given as their bits ("0001 01", spaces ignored).
struct Bits {
  std::vector<uint8_t> bytes;
  size_t n = 0;
  Bits& Put(uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (n % 8 == 0) bytes.push_back(0);
      bytes.back() = static_cast<uint8_t>(bytes.back() | (((v >> i) & 1) << (7 - n % 8)));
      ++n;
    }
    return *this;
  }
  Bits& Code(const char* bits) {
    for (const char* p = bits; *p; ++p)
      if (*p != ' ') Put(static_cast<uint32_t>(*p - '0'), 1);
    return *this;
  }
  Bits& Align() {
    while (n % 8) Put(0, 1);
    return *this;
  }
};

// Codes of the ITU-T H.263 tables, written out here.
constexpr const char* kMcbpcI = "1";            // I pictures: INTRA, CBPC 0
constexpr const char* kMcbpcIntraQI = "0001";   // I pictures: INTRA+Q, CBPC 0
constexpr const char* kMcbpcInter = "1";        // P pictures: INTER, CBPC 0
constexpr const char* kMcbpcInterQ = "011";     // INTER+Q, CBPC 0
constexpr const char* kMcbpcInter4V = "010";    // INTER4V, CBPC 0
constexpr const char* kMcbpcIntraP = "0001 1";  // INTRA in a P picture, CBPC 0
constexpr const char* kCbpyIntraNone = "0011";  // intra pattern 0
constexpr const char* kCbpyInterY1 = "1011";    // inter pattern 8 (intra 7): block 1 only
constexpr const char* kCbpyInterNone = "11";    // inter pattern 0 (intra 15)
constexpr const char* kMvdZero = "1";

// PTYPE for 128x96: marker bit, source format 1, INTER when p.
uint32_t Ptype(bool p, uint32_t extra = 0) { return 0x1000 | (1 << 5) | (p ? 0x10 : 0) | extra; }

Bits Header(uint32_t ptype, uint32_t pquant, uint32_t tr = 1) {
  Bits b;
  b.Put(0x20, 22).Put(tr, 8).Put(ptype, 13).Put(pquant, 5).Put(0, 1).Put(0, 1);
  return b;
}

// The flat I picture every case starts from: luma block values by position, chroma by macroblock.
uint8_t LumaDc(int32_t row, int32_t col, int b) { return static_cast<uint8_t>(20 + 9 * col + 30 * row + 3 * b); }
uint8_t CbDc(int32_t row, int32_t col) { return static_cast<uint8_t>(60 + 5 * col + 7 * row); }
uint8_t CrDc(int32_t row, int32_t col) { return static_cast<uint8_t>(200 - 6 * col - 4 * row); }

void PutFlatIntra(Bits& b, int32_t row, int32_t col) {
  for (int k = 0; k < 4; ++k) b.Put(LumaDc(row, col, k), 8);
  b.Put(CrDc(row, col), 8).Put(CbDc(row, col), 8);
}

std::vector<uint8_t> FlatIntraPicture() {
  Bits b = Header(Ptype(false), 8, 0);
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t c = 0; c < kCols; ++c) {
      b.Code(kMcbpcI).Code(kCbpyIntraNone);
      PutFlatIntra(b, r, c);
    }
  return b.Align().bytes;
}

// Frames in I420 order (Y, Cb, Cr), the layout the decoder keeps.
struct Frame {
  std::vector<uint8_t> f = std::vector<uint8_t>(kFrameBytes);
  uint8_t& Y(int32_t x, int32_t y) { return f[static_cast<size_t>(y) * kW + x]; }
  uint8_t& Cb(int32_t x, int32_t y) { return f[kW * kH + static_cast<size_t>(y) * (kW / 2) + x]; }
  uint8_t& Cr(int32_t x, int32_t y) { return f[kW * kH * 5 / 4 + static_cast<size_t>(y) * (kW / 2) + x]; }
  // Fills macroblock (row, col): luma blocks 1-4 and the two chroma blocks, each flat.
  void FlatMacroblock(int32_t row, int32_t col, const uint8_t y[4], uint8_t cr, uint8_t cb) {
    for (int32_t j = 0; j < 16; ++j)
      for (int32_t i = 0; i < 16; ++i) Y(16 * col + i, 16 * row + j) = y[(j / 8) * 2 + i / 8];
    for (int32_t j = 0; j < 8; ++j)
      for (int32_t i = 0; i < 8; ++i) {
        Cr(8 * col + i, 8 * row + j) = cr;
        Cb(8 * col + i, 8 * row + j) = cb;
      }
  }
};

Frame FlatIntraFrame() {
  Frame f;
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t c = 0; c < kCols; ++c) {
      const uint8_t y[4] = {LumaDc(r, c, 0), LumaDc(r, c, 1), LumaDc(r, c, 2), LumaDc(r, c, 3)};
      f.FlatMacroblock(r, c, y, CrDc(r, c), CbDc(r, c));
    }
  return f;
}

struct Decoded {
  int32_t status;
  bool outUntouched;
  std::vector<uint8_t> reference;
};

// Decodes the flat I picture, then pic; reports pic's status, whether out kept its fill, and the
// reference after it.
Decoded DecodeAfterFlatIntra(const std::vector<uint8_t>& pic) {
  H263DecoderState* dec = H263DecOpen();
  std::vector<uint8_t> out(kRgbBytes, 0x77);
  const auto i = FlatIntraPicture();
  EXPECT_EQ(H263DecDecodeToRgb(dec, i.data(), i.size(), out.data(), out.size()), kH263DecOk);
  std::fill(out.begin(), out.end(), 0x77);
  Decoded d;
  d.status = H263DecDecodeToRgb(dec, pic.data(), pic.size(), out.data(), out.size());
  d.outUntouched = std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0x77; });
  const uint8_t* ref = H263DecReferenceFrame(dec, nullptr, nullptr);
  d.reference.assign(ref, ref + kFrameBytes);
  H263DecClose(dec);
  return d;
}

TEST(H263DecoderPaths, FlatIntraPictureDecodesExactly) {
  const Decoded d = DecodeAfterFlatIntra(FlatIntraPicture());
  EXPECT_EQ(d.status, kH263DecOk);
  EXPECT_TRUE(d.reference == FlatIntraFrame().f);
}

// A P picture whose first macroblock is INTRA with new values, then skips, then the given tail.
std::vector<uint8_t> PWithTail(int skips, const char* tail) {
  Bits b = Header(Ptype(true), 8);
  b.Put(0, 1).Code(kMcbpcIntraP).Code(kCbpyIntraNone);
  for (int k = 0; k < 6; ++k) b.Put(222, 8);
  for (int k = 0; k < skips; ++k) b.Put(1, 1);
  b.Code(tail);
  return b.bytes;  // ends at the tail's last byte, its free bits zero
}

Frame FrameWithFirstMacroblock222() {
  Frame f = FlatIntraFrame();
  const uint8_t y[4] = {222, 222, 222, 222};
  f.FlatMacroblock(0, 0, y, 222, 222);
  return f;
}

// Only the end of the data makes a picture incomplete; bits that are no code or a mode we refuse are
// refusals wherever they stand, even in the last few bits, and leave the output and the reference.
TEST(H263DecoderPaths, RefusalsNearTheEndAreRefusals) {
  const Frame before = FlatIntraFrame(), partial = FrameWithFirstMacroblock222();
  auto header = [](uint32_t ptype) { return Header(ptype, 8).bytes; };
  std::vector<uint8_t> full = header(Ptype(true));
  for (int k = 0; k < kRows * kCols; ++k) full.push_back(0xFF);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int32_t status;
    const Frame* reference;
  };
  // Header 50 bits and the intra macroblock 58: k skips start the tail at bit 108 + k; the cut tails end
  // exactly at the end of the data (bit 152).
  const Case cases[] = {
      {"INTER4V in the last byte", PWithTail(40, "0 010"), kH263DecUnsupported, &before},
      {"CBPY that is no code, last byte", PWithTail(40, "0 1 0000 01"), kH263DecCorrupt, &before},
      {"TCOEF that is no code, last bits", PWithTail(40, "0 1 1011 1 1 0000 0000 0000"), kH263DecCorrupt, &before},
      {"CBPY cut by the end of the data", PWithTail(38, "0 1 0000"), kH263DecIncomplete, &partial},
      {"MVD cut by the end of the data", PWithTail(35, "0 1 11 0000 0"), kH263DecIncomplete, &partial},
      {"PTYPE marker bit 0", header(Ptype(true) & ~0x1000u), kH263DecCorrupt, &before},
      {"PTYPE zero bit 1", header(Ptype(true) | 0x0800), kH263DecCorrupt, &before},
      {"header cut after 3 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 3), kH263DecIncomplete, &before},
      {"header cut after 4 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 4), kH263DecIncomplete, &before},
      {"header cut after 6 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 6), kH263DecIncomplete, &before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = DecodeAfterFlatIntra(c.data);
    EXPECT_EQ(d.status, c.status);
    EXPECT_TRUE(d.outUntouched);
    EXPECT_TRUE(d.reference == c.reference->f);
  }
}

}  // namespace
}  // namespace norvex::h263::test
