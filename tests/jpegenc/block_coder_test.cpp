// The block coder's symbols (size categories, ZRL and EOB rules) and the bit writer's stuffing, flush
// and capacity, checked bit for bit against codes built from libjpeg's standard tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/core/jpeg_tables.h"
#include "codec/jpegenc/encoder_tables.h"
#include "codec/jpegenc/jpeg_encoder.h"
#include "tests/jpegenc/encoder_model.h"

namespace {

using namespace norvex::jpegenc;

// Expected bit strings, written as '0'/'1' characters.
struct Bits {
  std::string s;
  Bits& Code(int table, int symbol) {
    const auto& h = enctest::PeerStdHuffman(table);
    EXPECT_GT(h.length[symbol], 0) << "symbol " << symbol;
    return Raw(h.code[symbol], h.length[symbol]);
  }
  Bits& Raw(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) s.push_back((value >> i) & 1 ? '1' : '0');
    return *this;
  }
};

// Codes one block, given in zig-zag order, and returns the bits written (1-padded to a byte, stuffing
// removed).
std::string CodeOneBlock(const int32_t z[64], int set, int32_t predictor = 0) {
  int32_t natural[64];
  for (int k = 0; k < 64; ++k) natural[norvex::ZigzagOrder[k]] = z[k];
  std::vector<uint8_t> out(1024);
  BitWriter w;
  ResetBitWriter(w, out.data(), out.size());
  EncodeBlock(w, natural, NonzeroAc(natural), predictor, set);
  FlushBits(w);
  std::string s;
  for (size_t i = 0; i < w.pos; ++i) {
    for (int b = 7; b >= 0; --b) s.push_back((out[i] >> b) & 1 ? '1' : '0');
    if (out[i] == 0xFF) ++i;  // its stuffed 00
  }
  return s;
}

std::string Padded(std::string s) {
  while (s.size() % 8) s.push_back('1');
  return s;
}

TEST(MagnitudeCategory, SizesAndValueBits) {
  struct {
    int32_t v;
    int32_t size, bits;
  } const cases[] = {{0, 0, 0},          {1, 1, 1},        {-1, 1, 0},       {2, 2, 2},      {-2, 2, 1},
                     {3, 2, 3},          {-3, 2, 0},       {1023, 10, 1023}, {-1023, 10, 0}, {1024, 11, 1024},
                     {-1024, 11, 0x3FF}, {2047, 11, 2047}, {-2047, 11, 0},   {-512, 10, 511}};
  for (const auto& c : cases) {
    int32_t v = c.v;
    EXPECT_EQ(MagnitudeCategory(v), c.size) << c.v;
    EXPECT_EQ(v, c.bits) << c.v;
  }
}

TEST(MagnitudeCategory, CoderTableAgreesOnEveryValue) {
  for (int32_t v = -2047; v <= 2047; ++v) {
    int32_t bits = v;
    const int32_t size = MagnitudeCategory(bits);
    ASSERT_EQ(ValueCategory[v], static_cast<uint32_t>(bits) << 5 | static_cast<uint32_t>(size)) << v;
  }
}

TEST(EncodeBlock, RunsOfZerosAndEndOfBlock) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int32_t>> values;  // zig-zag position, value
    int set;
    std::vector<int> symbols;  // AC symbols after a DC difference of 0
  };
  const Case cases[] = {
      {"value at 63 after 62 zeros: three ZRLs, no EOB", {{63, 1}}, 0, {0xF0, 0xF0, 0xF0, 0xE1}},
      {"exactly 16 zeros then a value: one ZRL", {{17, -2}}, 0, {0xF0, 0x02, 0x00}},
      {"15 zeros then a value: no ZRL", {{16, 5}}, 1, {0xF3, 0x00}},
      {"zeros running to 63 after a value: EOB only", {{1, 3}}, 1, {0x02, 0x00}},
      {"a value after 30 zeros, then zeros to the end: ZRL, the value, EOB", {{31, 1}}, 0, {0xF0, 0xE1, 0x00}},
      {"value at 62 and 63", {{62, 1}, {63, -1}}, 0, {0xF0, 0xF0, 0xF0, 0xD1, 0x01}},
      {"no AC value", {}, 1, {0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t z[64] = {};
    for (auto [k, v] : c.values) z[k] = v;
    const int dc = c.set == 0 ? 0 : 1, ac = c.set == 0 ? 2 : 3;
    Bits expected;
    expected.Code(dc, 0);
    size_t next = 0;
    for (int symbol : c.symbols) {
      expected.Code(ac, symbol);
      const int size = symbol & 15;
      if (size == 0) continue;
      int32_t v = c.values[next++].second;
      MagnitudeCategory(v);
      expected.Raw(static_cast<uint32_t>(v), size);
    }
    EXPECT_EQ(CodeOneBlock(z, c.set), Padded(expected.s));
  }
}

TEST(EncodeBlock, DcDifferenceOfMinus1024HasSize11) {
  int32_t z[64] = {-1024};
  for (int set = 0; set < 2; ++set) {
    Bits expected;
    expected.Code(set == 0 ? 0 : 1, 11).Raw(0x3FF, 11).Code(set == 0 ? 2 : 3, 0x00);
    EXPECT_EQ(CodeOneBlock(z, set), Padded(expected.s)) << "set " << set;
  }
  // The predictor carries: the same DC again codes a difference of 0.
  Bits again;
  again.Code(0, 0).Code(2, 0x00);
  EXPECT_EQ(CodeOneBlock(z, 0, -1024), Padded(again.s));
}

TEST(BitWriter, StuffingFlushAndTheZeroBehind) {
  std::vector<uint8_t> out(16, 0xAA);
  BitWriter w;
  ResetBitWriter(w, out.data(), out.size());
  const uint8_t marker[2] = {0xFF, 0xD8};
  PutBytes(w, marker, 2);  // never stuffed
  EXPECT_EQ(out[2], 0);
  PutBits(w, 0xFF, 8);  // a completed FF takes a 00
  PutBits(w, 0x15, 5);  // 10101, 3 bits left free
  FlushBits(w);
  EXPECT_EQ(w.pos, 5u);
  EXPECT_EQ((std::vector<uint8_t>(out.begin(), out.begin() + 6)),
            (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0x00, 0xAF, 0x00}));
  EXPECT_EQ(out[6], 0xAA);

  // A partial byte that the flush completes to FF is stuffed too.
  ResetBitWriter(w, out.data(), out.size());
  PutBits(w, 0x7, 3);
  FlushBits(w);
  EXPECT_EQ(w.pos, 2u);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x00);
  // A complete last byte leaves nothing to flush.
  ResetBitWriter(w, out.data(), out.size());
  PutBits(w, 0x1234, 16);
  FlushBits(w);
  EXPECT_EQ(w.pos, 2u);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0x34);
  EXPECT_EQ(out[2], 0);
}

TEST(BitWriter, StopsAtItsCapacity) {
  // Through the word path and the byte path: with capacity c, at most c - 1 bytes and their zero.
  for (size_t capacity = 1; capacity <= 12; ++capacity) {
    for (uint32_t word : {0x12345678u, 0xFFFFFFFFu}) {
      std::vector<uint8_t> out(capacity + 4, 0xAA);
      BitWriter w;
      ResetBitWriter(w, out.data(), capacity);
      for (int i = 0; i < 3; ++i) {
        PutBits(w, word >> 16, 16);
        PutBits(w, word & 0xFFFF, 16);
      }
      FlushBits(w);
      const size_t needed = word == 0xFFFFFFFFu ? 24 : 12;
      EXPECT_EQ(w.full, needed + 1 > capacity) << capacity;
      EXPECT_LT(w.pos, capacity);
      for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA) << "capacity " << capacity;
    }
  }
}

}  // namespace
