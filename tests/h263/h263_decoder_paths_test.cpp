// Decoder paths our encoder never writes, on small hand-built pictures of 128x96 (8 x 6 macroblocks):
// refusals and their place in the data, header fields, GOB headers, quantiser changes, vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/h263/h263_decoder.h"
#include "codec/h263/h263_decoder_color.h"
#include "tests/h263/h263_idct_model.h"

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

// Macroblocks of the quantiser and GOB cases: skipped, INTRA or INTRA+Q (block 1 coded with the given
// events, the other blocks flat) and INTER+Q with a zero vector and no coded block.
struct Event {
  int32_t last, run, level;
  const char* code = nullptr;  // the code without its sign bit; none: the 22-bit escape
};
enum class Kind { kSkip, kIntra, kIntraQ, kInterQ };
struct Mb {
  Kind kind;
  uint32_t dquant = 0;  // the 2-bit code
  std::vector<Event> events = {};
  uint8_t dc1 = 128;  // INTRADC of block 1
};
constexpr uint8_t kDc[6] = {128, 100, 110, 120, 140, 90};  // blocks 1-4, Cr, Cb

struct Picture {
  Bits bits;
  Frame want;
  int32_t quant;
  int32_t row = 0, col = 0;
  bool p;

  void Put(const Mb& mb) {
    const auto zigzag = model::Zigzag();
    if (p) bits.Put(mb.kind == Kind::kSkip ? 1 : 0, 1);
    if (mb.kind == Kind::kIntraQ || mb.kind == Kind::kInterQ) {
      static constexpr int32_t kStep[4] = {-1, -2, 1, 2};
      quant = std::clamp(quant + kStep[mb.dquant], 1, 31);
    }
    if (mb.kind == Kind::kIntra || mb.kind == Kind::kIntraQ) {
      const bool q = mb.kind == Kind::kIntraQ;
      bits.Code(p ? (q ? "0001 00" : kMcbpcIntraP) : (q ? kMcbpcIntraQI : kMcbpcI));
      bits.Code(mb.events.empty() ? kCbpyIntraNone : "0001 0");  // intra pattern 8: block 1
      if (q) bits.Put(mb.dquant, 2);
      model::Block coef{};
      coef[0] = mb.dc1 * 8192;
      int32_t mask = 0x0101, pos = 0;
      bits.Put(mb.dc1, 8);
      for (const Event& e : mb.events) {
        if (e.code) {
          bits.Code(e.code).Put(e.level < 0 ? 1 : 0, 1);
        } else {
          bits.Code("0000 011").Put(static_cast<uint32_t>(e.last), 1).Put(static_cast<uint32_t>(e.run), 6);
          bits.Put(static_cast<uint32_t>(e.level) & 0xFF, 8);
        }
        pos += e.run + 1;
        const int n = zigzag[pos];
        coef[n] = model::Dequant(quant, e.level) * model::kPrescale[n / 8][n % 8];
        mask |= (1 << (8 + n / 8)) | (1 << (n % 8));
      }
      for (int b = 1; b < 6; ++b) bits.Put(kDc[b], 8);
      const uint8_t y[4] = {kDc[0], kDc[1], kDc[2], kDc[3]};
      want.FlatMacroblock(row, col, y, kDc[4], kDc[5]);
      const model::Pixels block1 = model::Intra(coef, mask);
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) want.Y(16 * col + i, 16 * row + j) = block1[8 * j + i];
    } else if (mb.kind == Kind::kInterQ) {
      bits.Code(kMcbpcInterQ).Code(kCbpyInterNone).Put(mb.dquant, 2).Code(kMvdZero).Code(kMvdZero);
    }
    if (++col == kCols) {
      col = 0;
      ++row;
    }
  }
  void Gob(uint32_t gn, uint32_t gquant, bool cpm = false) {
    bits.Align().Put(1, 17).Put(gn, 5);
    if (cpm) bits.Put(2, 2);  // GSBI
    bits.Put(0, 2).Put(gquant, 5);
    quant = static_cast<int32_t>(gquant);
    row = static_cast<int32_t>(gn);
    col = 0;
  }
  void SkipRest() {
    while (row < kRows) Put({Kind::kSkip});
  }
};

Picture StartPicture(bool p, uint32_t pquant, uint32_t extraPtype = 0) {
  return Picture{Header(Ptype(p, extraPtype), pquant), FlatIntraFrame(), static_cast<int32_t>(pquant), 0, 0, p};
}

// DQUANT after CBPY in INTRA+Q and INTER+Q macroblocks, clipped to 1..31; GQUANT; dequantisation at odd
// and even quantisers, LEVEL 0 and the -2048..2047 clamp through escapes; table codes with their sign.
TEST(H263DecoderPaths, QuantiserChangesAndEscapes) {
  const Event level3{1, 0, 3}, level0At15{1, 14, 0}, tableLevels[] = {{0, 0, 1, "10"}, {1, 0, -3, "0000 0000 101"}};
  for (const bool p : {false, true}) {
    SCOPED_TRACE(p ? "P picture" : "I picture");
    Picture pic = StartPicture(p, 2);
    pic.Put({Kind::kIntraQ, 1, {level3}});  // 2 - 2 clips to 1
    if (p) {
      pic.Put({Kind::kInterQ, 3});  // 3
    } else {
      pic.Put({Kind::kIntraQ, 3, {}});  // 3
    }
    if (!p) pic.bits.Code("0000 0000 1");  // MCBPC stuffing of I pictures
    pic.Put({Kind::kIntra, 0, {tableLevels[0], tableLevels[1]}});
    pic.Put({Kind::kIntraQ, 3, {level0At15}});            // 5: odd, LEVEL 0 reconstructs -5
    pic.Put({Kind::kIntraQ, 0, {level0At15}});            // 4: even, -3
    pic.Put({Kind::kIntraQ, 3, {{1, 0, -7}}});            // 6
    pic.Put({Kind::kIntraQ, 2, {{0, 0, 2}, {1, 2, 1}}});  // 7
    pic.Put({Kind::kIntra, 0, {{1, 0, 100}}, 254});       // 7 x 201 = 1407, inside the clamp
    pic.Gob(1, 30);
    pic.Put({Kind::kIntraQ, 3, {level0At15}});                  // 32 clips to 31
    pic.Put({Kind::kIntraQ, 0, {level0At15}});                  // 30
    pic.Put({Kind::kIntra, 0, {{1, 0, -100}}, 254});            // -6029 clamps to -2048 (DC 254 keeps it in sight)
    pic.Put({Kind::kIntraQ, 1, {level3}});                      // 28
    pic.Put({Kind::kIntra, 0, {{0, 0, 100}, {1, 4, 2}}, 254});  // 5627 clamps to 2047
    if (!p) {
      while (pic.row < kRows) pic.Put({Kind::kIntra});
    }
    pic.SkipRest();
    const Decoded d = DecodeAfterFlatIntra(pic.bits.Align().bytes);
    EXPECT_EQ(d.status, kH263DecOk);
    for (size_t i = 0; i < kFrameBytes; ++i) ASSERT_EQ(d.reference[i], pic.want.f[i]) << "byte " << i;
  }
}

// Header extensions, GOB headers and macroblock kinds in a P picture: each case's status, and the
// reference it leaves (the new picture only when it was decoded or ran out).
TEST(H263DecoderPaths, PictureAndGobHeaderCases) {
  const Frame before = FlatIntraFrame();
  const Mb intra{Kind::kIntra, 0, {{1, 0, 3}}};
  struct Case {
    const char* name;
    int32_t status;
    bool swapped;
  };
  auto rows = [&](Picture& pic, int n) {
    for (int k = 0; k < n * kCols; ++k) pic.Put(intra);
  };
  struct Built {
    Case c;
    Picture pic;
  };
  std::vector<Built> built;
  auto add = [&](Case c, Picture pic) { built.push_back({c, std::move(pic)}); };
  {
    Picture pic = StartPicture(true, 8);
    rows(pic, 1);
    pic.Gob(3, 8);  // rows 1 and 2 skipped: they keep the reference
    rows(pic, 3);
    add({"skipped GOBs", kH263DecOk, true}, std::move(pic));
  }
  for (const uint32_t gn : {6u, 31u, 0u}) {
    Picture pic = StartPicture(true, 8);
    rows(pic, 2);
    pic.Gob(gn, 8);  // the rest keeps the reference
    add({gn == 0 ? "GN 0 ends the picture" : "GN at or past the rows ends the picture", kH263DecIncomplete, true},
        std::move(pic));
  }
  {
    Picture pic = StartPicture(true, 8);
    rows(pic, 2);
    pic.Gob(1, 8);  // a row already decoded: the rest keeps the reference
    rows(pic, 1);
    add({"GN of a row already decoded", kH263DecIncomplete, true}, std::move(pic));
  }
  {
    Picture pic = StartPicture(true, 8);
    rows(pic, 1);
    pic.Gob(1, 0);
    rows(pic, 5);
    add({"GQUANT 0", kH263DecCorrupt, false}, std::move(pic));
  }
  {
    Picture pic = StartPicture(true, 8);
    rows(pic, 1);
    pic.bits.Align().Put(1, 17).Put(1, 5).Put(0, 1);  // GBSC, GN 1, then the data ends inside GFID
    add({"GOB header cut by the end of the data", kH263DecIncomplete, true}, std::move(pic));
  }
  {
    // CPM with PSBI in the picture header and GSBI in the GOB header.
    Picture pic = StartPicture(true, 8);
    pic.bits = Bits{};
    pic.bits.Put(0x20, 22).Put(1, 8).Put(Ptype(true), 13).Put(8, 5).Put(1, 1).Put(3, 2).Put(0, 1);
    rows(pic, 1);
    pic.Gob(1, 8, true);
    rows(pic, 5);
    add({"CPM with PSBI and GSBI", kH263DecOk, true}, std::move(pic));
  }
  {
    Picture pic = StartPicture(true, 8);
    pic.bits = Bits{};
    pic.bits.Put(0x20, 22).Put(1, 8).Put(Ptype(true), 13).Put(8, 5).Put(0, 1);
    pic.bits.Put(1, 1).Put(0xA5, 8).Put(1, 1).Put(0xFF, 8).Put(0, 1);  // PEI, PSPARE, PEI, PSPARE, PEI
    rows(pic, 6);
    add({"PEI with two PSPARE", kH263DecOk, true}, std::move(pic));
  }
  {
    Picture pic = StartPicture(true, 8);
    rows(pic, 1);
    pic.bits.Put(0, 1).Code("0000 0000 1");  // COD 0 and stuffing, then COD again: 1
    pic.Put({Kind::kSkip});
    pic.bits.Put(0, 1).Code("0000 0000 1");  // then a coded macroblock
    pic.Put(intra);
    pic.SkipRest();
    add({"MCBPC stuffing", kH263DecOk, true}, std::move(pic));
  }
  {
    Picture pic = StartPicture(true, 8);
    rows(pic, 2);
    pic.bits.Put(0, 1).Code(kMcbpcInter4V).Code(kCbpyInterNone).Code(kMvdZero).Code(kMvdZero);
    pic.SkipRest();
    add({"INTER4V mid picture", kH263DecUnsupported, false}, std::move(pic));
  }
  for (Built& b : built) {
    SCOPED_TRACE(b.c.name);
    const Decoded d = DecodeAfterFlatIntra(b.pic.bits.Align().bytes);
    EXPECT_EQ(d.status, b.c.status);
    EXPECT_EQ(d.outUntouched, b.c.status != kH263DecOk);
    const Frame& want = b.c.swapped ? b.pic.want : before;
    for (size_t i = 0; i < kFrameBytes; ++i) ASSERT_EQ(d.reference[i], want.f[i]) << "byte " << i;
  }
}

// Motion compensation of one macroblock as the model sees it: half-sample averages over the reference
// with coordinates held at the picture's edges; chroma from the halved vector.
int32_t FloorHalf(int32_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
void Predict(Frame& out, Frame& ref, int32_t row, int32_t col, int32_t vx, int32_t vy) {
  auto plane = [&](int plane, int32_t x0, int32_t y0, int32_t ix, int32_t iy, int32_t hx, int32_t hy, int32_t n) {
    const int32_t w = plane == 0 ? kW : kW / 2, h = plane == 0 ? kH : kH / 2;
    auto at = [&](int32_t x, int32_t y) -> uint8_t& {
      x = std::clamp(x, 0, w - 1);
      y = std::clamp(y, 0, h - 1);
      return plane == 0 ? ref.Y(x, y) : (plane == 1 ? ref.Cb(x, y) : ref.Cr(x, y));
    };
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + ix + i, y = y0 + iy + j;
        const int32_t sum = at(x, y) + at(x + hx, y) + at(x, y + hy) + at(x + hx, y + hy);
        const int32_t v =
            (hx && hy) ? (sum + 2) / 4 : ((hx || hy) ? (at(x, y) + at(x + hx, y + hy) + 1) / 2 : at(x, y));
        uint8_t& o =
            plane == 0 ? out.Y(x0 + i, y0 + j) : (plane == 1 ? out.Cb(x0 + i, y0 + j) : out.Cr(x0 + i, y0 + j));
        o = static_cast<uint8_t>(v);
      }
  };
  const int32_t ix = FloorHalf(vx), iy = FloorHalf(vy), hx = vx - 2 * ix, hy = vy - 2 * iy;
  plane(0, 16 * col, 16 * row, ix, iy, hx, hy, 16);
  const int32_t cix = FloorHalf(ix), ciy = FloorHalf(iy);
  for (int p = 1; p < 3; ++p) plane(p, 8 * col, 8 * row, cix, ciy, hx | (ix - 2 * cix), hy | (iy - 2 * ciy), 8);
}

// One row of vectors whose differences run the decoded components out of -32..31: without UMV they wrap
// into that range; with UMV a predictor above 32 or below -31 folds the sum as its own rule says, and
// the vectors that point above the picture take its top row.
TEST(H263DecoderPaths, VectorRangesWithAndWithoutUmv) {
  // MVD codes by half-sample difference.
  const struct {
    int32_t d;
    const char* code;
  } kMvd[] = {{0, "1"},
              {2, "0010"},
              {31, "0000 0000 0011 0"},
              {-32, "0000 0000 0010 1"},
              {10, "0000 0100 10"},
              {-10, "0000 0100 11"},
              {1, "010"}};
  auto code = [&](int32_t d) {
    for (const auto& m : kMvd)
      if (m.d == d) return m.code;
    ADD_FAILURE() << d;
    return "";
  };
  struct Row {
    bool umv;
    int32_t mvdX[8], mvdY0;
    int32_t x[8], y0;  // decoded vectors; every macroblock after the first has a vertical difference of 0
  };
  const Row rows[] = {
      {false, {31, 2, 31, -32, -32, -32, -10, 31}, 1, {31, -31, 0, -32, 0, -32, 22, -11}, 1},
      {true, {31, 2, 31, -32, -32, -32, -10, 31}, -10, {31, 33, 0, -32, 0, -32, -42, -11}, -10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.umv ? "UMV" : "no UMV");
    Frame ref = FlatIntraFrame(), want = ref;
    Bits b = Header(Ptype(true, r.umv ? 0x0008 : 0), 8);
    for (int32_t c = 0; c < kCols; ++c) {
      b.Put(0, 1).Code(kMcbpcInter).Code(kCbpyInterNone).Code(code(r.mvdX[c])).Code(code(c == 0 ? r.mvdY0 : 0));
      Predict(want, ref, 0, c, r.x[c], r.y0);
    }
    for (int k = kCols; k < kCols * kRows; ++k) b.Put(1, 1);
    const Decoded d = DecodeAfterFlatIntra(b.Align().bytes);
    EXPECT_EQ(d.status, kH263DecOk);
    for (size_t i = 0; i < kFrameBytes; ++i) ASSERT_EQ(d.reference[i], want.f[i]) << "byte " << i;
  }
}

// The colour tables at both ends (round(k (i - origin)), halves away from zero), and the conversion
// where the sums reach both ends of the clamp.
TEST(H263DecoderPaths, ColourTableEndsAndClamps) {
  H263DecClose(H263DecOpen());
  const H263DecColorTables& t = H263DecColors;
  const struct {
    const int32_t* table;
    int32_t at0, at253, at255;
  } ends[] = {{t.Yterm, -74, 1103, 1113},
              {t.RfromV, -817, 798, 811},
              {t.GfromU, 200, -196, -199},
              {t.GfromV, 416, -407, -413},
              {t.BfromU, -1033, 1009, 1025}};
  for (const auto& e : ends) {
    EXPECT_EQ(e.table[0], e.at0);
    EXPECT_EQ(e.table[253], e.at253);
    EXPECT_EQ(e.table[255], e.at255);
  }
  // Luma 255 and 0 in both rows of one chroma cell.
  const uint8_t y[4] = {255, 0, 255, 0}, u[1] = {255}, v[1] = {255};
  uint8_t out[12];
  H263DecI420ToBgr(y, u, v, 2, 2, 2, out);
  // U, V 255: B (1113 + 1025)/4, G (1113 - 199 - 413)/4 = 125, R (1113 + 811)/4; Y 0: B (-74 + 1025)/4 = 237,
  // G (-74 - 612)/4, R (-74 + 811)/4 = 184. Both rows alike.
  const uint8_t want[12] = {255, 125, 255, 237, 0, 184, 255, 125, 255, 237, 0, 184};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], want[i]) << i;
  const uint8_t u0[1] = {0}, v0[1] = {0};
  H263DecI420ToBgr(y, u0, v0, 2, 2, 2, out);
  // U, V 0: B (1113 - 1033)/4 = 20, G (1113 + 200 + 416)/4 = 255, R (1113 - 817)/4 = 74; Y 0: G (-74 + 616)/4
  // = 135.
  const uint8_t want0[12] = {20, 255, 74, 0, 135, 0, 20, 255, 74, 0, 135, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], want0[i]) << i;
}

}  // namespace
}  // namespace norvex::h263::test
