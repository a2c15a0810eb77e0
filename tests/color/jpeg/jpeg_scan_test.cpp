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

// SOI, DQT of ones, SOF0 8 x 8 grey, the tables given (none: the memory decoder's own), SOS, data, EOI.
Bytes GreyPicture(const Bytes& data, const Table* dc = nullptr, const Table* ac = nullptr) {
  Bytes f = {0xFF, 0xD8};
  Bytes dqt(65, 1);
  dqt[0] = 0;
  for (const Bytes& s : {Segment(0xDB, dqt), Segment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0})})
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
int32_t Decode(const Bytes& jpeg, bool file, Bytes* out) {
  int32_t result = -1;
  for (auto reader : {norvex::JpgReader::kFast, norvex::JpgReader::kPlain}) {
    Bytes o(64, 0x77);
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
