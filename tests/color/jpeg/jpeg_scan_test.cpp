// Entropy-coded blocks written bit by bit into a one-block grey picture (8 x 8, all quantisers 1), so
// each scan rule is seen alone: EOB, ZRL, runs past 63, codes longer than their table, long DC codes,
// sizes above 11 and sample clamping. Both scan readers decode each.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/core/jpeg_tables.h"
#include "tests/color/jpeg/jpeg_fixtures.h"

namespace {

using namespace jpegtest;
using Bytes = std::vector<uint8_t>;

// Entropy-coded data: bits most significant first, FF stuffed, the last byte padded with ones.
struct Bits {
  Bytes out;
  uint32_t acc = 0;
  int n = 0;
  Bits& Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc = acc << 1 | ((value >> i) & 1);
      if (++n == 8) Flush();
    }
    return *this;
  }
  Bits& Std(int table, uint32_t symbol) {  // a symbol of an Annex K table
    return Put(norvex::StdHuffmanCode[table][symbol], norvex::StdHuffmanSize[table][symbol]);
  }
  void Flush() {
    out.push_back(uint8_t(acc));
    if (acc == 0xFF) out.push_back(0);
    acc = 0;
    n = 0;
  }
  Bytes Done() {
    while (n != 0) Put(1, 1);
    return out;
  }
};

struct Table {
  uint8_t counts[16];
  Bytes values;
};

Bytes Segment(uint8_t marker, const Bytes& body) {
  Bytes s = {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

// SOI, DQT of ones, SOF0 8 x 8 grey (or `blocks` blocks side by side), the tables given (none: the
// memory decoder's own), SOS, data, EOI.
Bytes GreyPicture(const Bytes& data, const Table* dc = nullptr, const Table* ac = nullptr, int blocks = 1) {
  Bytes f = {0xFF, 0xD8};
  Bytes dqt(65, 1);
  dqt[0] = 0;
  for (const Bytes& s : {Segment(0xDB, dqt), Segment(0xC0, {8, 0, 8, 0, uint8_t(8 * blocks), 1, 1, 0x11, 0})})
    f.insert(f.end(), s.begin(), s.end());
  for (int cls = 0; cls < 2; ++cls) {
    const Table* t = cls == 0 ? dc : ac;
    if (t == nullptr) continue;
    Bytes body(t->counts, t->counts + 16);
    body.insert(body.begin(), uint8_t(cls << 4));
    body.insert(body.end(), t->values.begin(), t->values.end());
    const Bytes s = Segment(0xC4, body);
    f.insert(f.end(), s.begin(), s.end());
  }
  const Bytes sos = Segment(0xDA, {1, 1, 0x00, 0, 63, 0});
  f.insert(f.end(), sos.begin(), sos.end());
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0xFF);
  f.push_back(0xD9);
  return f;
}

// The block's samples from its coefficients (natural order), through the library's transform.
Bytes Expected(std::initializer_list<std::pair<int, int32_t>> coefficients) {
  int32_t in[64] = {}, out[64];
  for (auto [index, value] : coefficients) in[index] = value;
  norvex::InverseDct8x8(in, out);
  Bytes b(64);
  for (int i = 0; i < 64; ++i) b[i] = uint8_t(std::clamp(out[i], 0, 255));
  return b;
}

// Decodes with both readers (memory decoder, or the file decoder when the picture has tables).
int32_t Decode(const Bytes& jpeg, bool file, Bytes* out, int blocks = 1) {
  int32_t result = -1;
  for (auto reader : {norvex::JpgReader::kFast, norvex::JpgReader::kPlain}) {
    Bytes o(64 * blocks, 0x77);
    int32_t r;
    if (file) {
      const std::string path = TempPath("scan.jpg");
      WriteFile(path, jpeg);
      BITMAPINFOHEADER h{};
      r = norvex::DecodeJpgFile(path.c_str(), &h, o.data(), o.size(), 3, reader);
      std::remove(path.c_str());
    } else {
      const Bytes src(jpeg);
      r = norvex::DecodeJpgMemory(o.data(), o.size(), src.data(), int32_t(src.size()), 3, nullptr, reader);
    }
    if (result == -1) {
      result = r;
      *out = o;
    } else {
      EXPECT_EQ(r, result) << "plain reader";
      EXPECT_EQ(o, *out) << "plain reader";
    }
  }
  return result;
}

constexpr int kDc = 0, kAc = 2;  // Annex K tables of luminance

TEST(JpegScan, BlocksFromStandardTables) {
  struct Case {
    const char* what;
    Bytes data;
    int32_t result;
    Bytes samples;
  };
  const int z17 = norvex::ZigzagOrder[17];
  const Case cases[] = {
      {"DC only, first AC symbol EOB", Bits().Std(kDc, 3).Put(5, 3).Std(kAc, 0x00).Done(), 0, Expected({{0, 5}})},
      {"negative DC", Bits().Std(kDc, 3).Put(2, 3).Std(kAc, 0x00).Done(), 0, Expected({{0, -5}})},
      {"ZRL moves the next coefficient 16 on",
       Bits().Std(kDc, 0).Std(kAc, 0xF0).Std(kAc, 0x01).Put(1, 1).Std(kAc, 0x00).Done(), 0, Expected({{z17, 1}})},
      {"coefficient 63 ends the block without EOB",
       Bits().Std(kDc, 0).Std(kAc, 0xF0).Std(kAc, 0xF0).Std(kAc, 0xF0).Std(kAc, 0xE2).Put(3, 2).Done(), 0,
       Expected({{63, 3}})},
      {"samples above 255 and below 0 are clamped",
       Bits().Std(kDc, 11).Put(2047, 11).Std(kAc, 0x0A).Put(1023, 10).Std(kAc, 0x00).Done(), 0,
       Expected({{0, 2047}, {1, 1023}})},
      {"a run past 63",
       Bits()
           .Std(kDc, 0)
           .Std(kAc, 0xF1)
           .Put(1, 1)
           .Std(kAc, 0xF1)
           .Put(1, 1)
           .Std(kAc, 0xF1)
           .Put(1, 1)
           .Std(kAc, 0xF1)
           .Put(1, 1)
           .Done(),
       4,
       {}},
      {"DC code longer than its table", Bits().Put(0x1FF, 9).Put(1, 1).Done(), 3, {}},
      {"AC code of sixteen ones", Bits().Std(kDc, 0).Put(0xFFFF, 16).Done(), 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out;
    EXPECT_EQ(Decode(GreyPicture(c.data), false, &out), c.result);
    if (c.result == 0) {
      EXPECT_EQ(out, c.samples);
    }
  }
}

// The fast reader takes two short symbols (or one and the end of block) at a time: at the end of a
// block the second belongs to the next block, or runs past 63. Two blocks: the first coded with ones
// up to position 61 or 62, then the symbols of each case; the second block's DC as given.
TEST(JpegScan, SymbolPairsAtTheEndOfABlock) {
  auto ones = [](int count) {
    Bits b;
    b.Std(kDc, 0);
    for (int i = 0; i < count; ++i) b.Std(kAc, 0x01).Put(1, 1);
    return b;
  };
  auto one = [](Bits& b) -> Bits& { return b.Std(kAc, 0x01).Put(1, 1); };
  struct Case {
    const char* what;
    Bytes data;
    int32_t result;
    int last;  // the first block's ones are at positions 1..last
    int32_t secondDc;
  };
  Bits b[6] = {ones(61), ones(62), ones(62), ones(61), ones(62), ones(61)};
  const Case cases[] = {
      {"two coefficients, the second at 63", one(one(b[0])).Std(kDc, 0).Std(kAc, 0x00).Done(), 0, 63, 0},
      {"at 63, then a DC that reads as the end of block", one(b[1]).Std(kDc, 4).Put(6, 4).Std(kAc, 0x00).Done(), 0, 63,
       -9},
      {"at 63, then a DC and end of block that read as a coefficient", one(b[2]).Std(kDc, 0).Std(kAc, 0x00).Done(), 0,
       63, 0},
      {"at 62 and the end of block", one(b[3]).Std(kAc, 0x00).Std(kDc, 2).Put(3, 2).Std(kAc, 0x00).Done(), 0, 62, 3},
      {"at 63, then a long DC code", one(b[4]).Std(kDc, 11).Put(2047, 11).Std(kAc, 0x00).Done(), 0, 63, 2047},
      {"at 62, then a run past 63", one(b[5]).Std(kAc, 0x11).Put(1, 1).Done(), 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes jpeg = GreyPicture(c.data, nullptr, nullptr, 2);
    Bytes out;
    ASSERT_EQ(Decode(jpeg, false, &out, 2), c.result);
    if (c.result != 0) continue;
    // The fast reader decodes both blocks itself.
    norvex::JpgPicture picture{};
    EXPECT_EQ(norvex::DecodeJpgMemory(out.data(), out.size(), jpeg.data(), int32_t(jpeg.size()), 3, &picture,
                                      norvex::JpgReader::kFast),
              0);
    EXPECT_EQ(picture.plainBlocks, 0u);
    int32_t first[64] = {}, samples[64];
    for (int k = 1; k <= c.last; ++k) first[norvex::ZigzagOrder[k]] = 1;
    norvex::InverseDct8x8(first, samples);
    const Bytes second = Expected({{0, c.secondDc}});
    for (int r = 0; r < 8; ++r) {
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(out[16 * r + x], uint8_t(std::clamp(samples[8 * r + x], 0, 255))) << r << "," << x;
        ASSERT_EQ(out[16 * r + 8 + x], second[8 * r + x]) << r << "," << x;
      }
    }
  }
}

TEST(JpegScan, TablesOfTheFile) {
  // DC: one code of each length 1 to 11 and one of 16 bits, which carries size 3.
  Table dc{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1}, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 3}};
  Table ac{{1}, {0x00}};  // EOB alone, code 0
  Bytes out;
  EXPECT_EQ(Decode(GreyPicture(Bits().Put(0xFFE0, 16).Put(7, 3).Put(0, 1).Done(), &dc, &ac), true, &out), 0);
  EXPECT_EQ(out, Expected({{0, 7}}));

  // Sizes above 11: 3 in DC, 4 in AC.
  Table dc12{{1}, {12}};
  EXPECT_EQ(Decode(GreyPicture(Bits().Put(0, 1).Put(0, 12).Done(), &dc12, &ac), true, &out), 3);
  Table ac12{{2}, {0x00, 0x0C}};
  Table dc0{{1}, {0}};
  EXPECT_EQ(Decode(GreyPicture(Bits().Put(0, 1).Put(1, 1).Put(0, 12).Done(), &dc0, &ac12), true, &out), 4);
}

}  // namespace
