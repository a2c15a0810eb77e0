// Segment decoding alone: the bit reader, the size fields, the Huffman decoding and each layout's
// working buffer against the blocks libjpeg-turbo reads from the same data.
#include "codec/camera/still/segment_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "codec/camera/frame/qjpg_format.h"
#include "codec/core/inverse_dct.h"
#include "tests/camera/frame/bit_packer.h"
#include "tests/camera/still/still_test_util.h"

namespace {

using namespace norvex::still;
using stilltest::Context;
using Bytes = std::vector<uint8_t>;

// A context reading `stream` (held at exactly its size) with the Huffman decoders built.
struct Reader {
  qjpgtest::ExactBuffer exact;
  std::unique_ptr<PipelineContext> c;
  Reader(const Bytes& stream, uint32_t w, uint32_t h) : exact(qjpgtest::ExactCopy(stream)), c(Context(w, h)) {
    SetCursor(exact.get(), exact.size);
    BuildHuffmanDecoders(c.get());
    PrimeBits(c.get());
  }
  ~Reader() { ReleaseWorkBuffer(c.get()); }
  // The first segment's marker and its decoding.
  int DecodeFirst(SegmentLayoutId layout) {
    const int32_t code = FindMarker(c.get());
    const MarkerMeaning m = MarkerCode(code);
    if (m.quantSet >= 0) c->quantSet = uint32_t(m.quantSet);
    return DecodeSegment(c.get(), layout);
  }
};

int KindOf(SegmentLayoutId l) {
  return l == kLayoutMosaic ? stilltest::kMosaic
         : l == kLayout420  ? stilltest::k420
         : l == kLayout422  ? stilltest::k422
                            : stilltest::k444;
}

// The planes of a working buffer (mosaic cells, I420, planar 4:2:2 or 4:4:4).
qjpgtest::FramePlanes PlanesOfBuffer(SegmentLayoutId l, const uint8_t* b, int w, int h) {
  if (l != kLayout422) return qjpgtest::SplitLayout(KindOf(l), b, w, h);
  qjpgtest::FramePlanes p = qjpgtest::MakePlanes(6, w, h);
  const size_t offsets[3] = {0, size_t(w) * h, size_t(w) * h * 3 / 2};
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < p.planeHeight[c]; ++y)
      for (int x = 0; x < p.planeWidth[c]; ++x) p.at(c, x, y) = b[offsets[c] + size_t(y) * p.planeWidth[c] + x];
  return p;
}

TEST(StillBitReader, StuffingAndMarkersInsideData) {
  struct Case {
    Bytes stream;
    int32_t bits;
    uint32_t buffer;
  };
  const Case cases[] = {
      {{0x00, 0xFF, 0x00, 0x12}, 8, 0xFF},     // FF 00: eight bits of FF
      {{0x00, 0xFF, 0xD9, 0x12}, 16, 0xFFD9},  // FF D9: both bytes, as data
      {{0x00, 0xFF}, 8, 0xFF},                 // FF last: the 0 supplied past the end is dropped
      {{0x00}, 8, 0x00},                       // past the end: zeros
  };
  for (const Case& k : cases) {
    Reader r(k.stream, 16, 16);
    TakeBits(r.c.get(), 8);
    RefillBits(r.c.get());
    EXPECT_EQ(r.c->bitCount, k.bits);
    EXPECT_EQ(r.c->bitBuffer, k.buffer);
  }
  // An empty stream reads nothing and primes with 0.
  Reader empty({}, 16, 16);
  EXPECT_EQ(empty.c->bitBuffer, 0u);
  EXPECT_EQ(Cursor.position, 1u);
}

TEST(StillSegmentSize, FieldsAgainstTheRequest) {
  struct Case {
    uint32_t height, width;
    int result;
    uint64_t position;  // read position after the check
  };
  const Case cases[] = {{480, 16, 0, 4}, {479, 16, -1, 2}, {481, 16, -1, 2}, {480, 17, -1, 4}};
  for (const Case& k : cases) {
    Reader r({0x01, 0xE0, 0x00, 0x10, 0x00}, k.width, k.height);  // primed with the first field byte
    EXPECT_EQ(ReadSegmentSize(r.c.get()), k.result) << k.height << "x" << k.width;
    EXPECT_EQ(Cursor.position, k.position) << k.height << "x" << k.width;
  }
}

TEST(StillHuffman, LongDcCodeThroughTheSlowPath) {
  // DC category 11 (a 9-bit code) with 11 magnitude bits, then an end of block.
  Bytes data = norvex::Bits().Put(0xC1, 8).Dc(0, 11, 0x400).Code(2, 0x00).Dc(0, 11, 0x3FF).Code(2, 0x00).Done(4);
  Reader r(data, 16, 16);
  TakeBits(r.c.get(), 8);
  EXPECT_EQ(r.c->dcMaxLength[0], 9);
  EXPECT_EQ(r.c->acMaxLength[0], 16);
  EXPECT_EQ(DecodeSegmentDC(r.c.get(), 0), 0);
  EXPECT_EQ(r.c->coefficients[0], 1024);
  r.c->coefficients[5] = 77;
  EXPECT_EQ(DecodeSegmentAC(r.c.get()), 0);
  EXPECT_EQ(r.c->coefficients[5], 77);  // an end of block at k = 1 stores nothing
  EXPECT_EQ(DecodeSegmentDC(r.c.get(), 0), 0);
  EXPECT_EQ(r.c->coefficients[0], 1024 - 1024);  // 0x3FF extends to -1024
}

TEST(StillHuffman, BadCodesAndRunsPastTheBlock) {
  struct Case {
    const char* name;
    Bytes data;
    bool dc;
    int result;
  };
  const Case cases[] = {
      {"nine 1-bits: no DC code", norvex::Bits().Put(0xC1, 8).Put(0x1FF, 9).Done(4), true, 3},
      {"no DC code, read up to the end", norvex::Bits().Put(0xC1, 8).Put(0x1FF, 9).Done(), true, 3},
      {"no AC code, read up to one byte short", norvex::Bits().Put(0xC1, 8).Put(0xFFFF, 16).Done(1), false, 4},
      {"DC data ran out", norvex::Bits().Put(0xC1, 8).Done(), true, 11},
      {"run 15 size 1 at k 50",
       norvex::Bits()
           .Put(0xC1, 8)
           .Code(2, 0xF0)
           .Code(2, 0xF0)
           .Code(2, 0xF0)
           .Code(2, 0x01)
           .Put(1, 1)
           .Code(2, 0xF1)
           .Put(1, 1)
           .Done(4),
       false, 4},
      {"ZRL past 63 ends the block",
       norvex::Bits().Put(0xC1, 8).Code(2, 0xF0).Code(2, 0xF0).Code(2, 0xF0).Code(2, 0xF0).Done(4), false, 0},
      {"sixteen 1-bits: no AC code", norvex::Bits().Put(0xC1, 8).Put(0xFFFF, 16).Put(0xFFFF, 16).Done(4), false, 4},
      {"no AC code at the end", norvex::Bits().Put(0xC1, 8).Put(0xFFFF, 16).Done(), false, 11},
  };
  for (const Case& k : cases) {
    Reader r(k.data, 16, 16);
    TakeBits(r.c.get(), 8);
    EXPECT_EQ(k.dc ? DecodeSegmentDC(r.c.get(), 0) : DecodeSegmentAC(r.c.get()), k.result) << k.name;
  }
}

// Planes whose every 8 x 8 block is flat, each at its own level: DC-only blocks over many DC values.
qjpgtest::FramePlanes FlatBlocks(qjpgtest::FramePlanes p) {
  for (int c = 0; c < p.count; ++c)
    for (int y = 0; y < p.planeHeight[c]; ++y)
      for (int x = 0; x < p.planeWidth[c]; ++x) p.at(c, x, y) = uint8_t(37 * (y / 8 * 16 + x / 8) + 59 * c + 3);
  return p;
}

// Each layout's working buffer, every byte, against the blocks libjpeg reads from the same data.
TEST(StillSegments, LayoutsAreExact) {
  const int w = 64, h = 48;
  const Bytes rgb = qjpgtest::SmoothRgb(w, h);
  for (SegmentLayoutId layout : {kLayoutMosaic, kLayout420, kLayout422, kLayout444}) {
    for (const auto& [code, flat] : {std::pair<uint8_t, bool>{0xC1, false},
                                     {0xC3, false},
                                     {0xC5, false},
                                     {0xC2, false},
                                     {0xC1, true},
                                     {0xC3, true}}) {
      const int set = stilltest::QuantSetFor(code, 0);
      SCOPED_TRACE(testing::Message() << "layout " << layout << " set " << set << (flat ? " flat blocks" : ""));
      const qjpgtest::FramePlanes smooth = stilltest::PlanesOf(KindOf(layout), rgb, w, h);
      const qjpgtest::FramePlanes planes = flat ? FlatBlocks(smooth) : smooth;
      bool ok = false;
      const qjpgtest::FramePlanes exact = stilltest::ExactPlanes(planes, set, &ok);
      ASSERT_TRUE(ok);
      // With FF D9 after the segment, and with the last block ending at the end of the data.
      for (bool endMarker : {true, false}) {
        Reader r(stilltest::WriteStream({stilltest::Segment{.code = code, .planes = planes, .before = {}}}, endMarker),
                 w, h);
        ASSERT_EQ(r.DecodeFirst(layout), 0) << endMarker;
        EXPECT_EQ(r.c->pixelCount, uint32_t(w * h));
        const qjpgtest::FramePlanes ours = PlanesOfBuffer(layout, r.c->workBuffer, w, h);
        for (int c = 0; c < ours.count; ++c) EXPECT_EQ(ours.plane[c], exact.plane[c]) << "component " << c;
        // After the segment the reader stands on the FF D9 that follows it, or at the end.
        EXPECT_EQ(FindMarker(r.c.get()), endMarker ? 0xD9 : -1);
      }
    }
  }
}

TEST(StillSegments, MosaicOfSizesNotWholeMcus) {
  const int w = 648, h = 488;
  const qjpgtest::FramePlanes planes = qjpgtest::MakePlanes(0, w, h, (const uint8_t[]){30, 40, 50, 60});
  Reader r(stilltest::WriteStream({stilltest::Segment{.code = 0xC1, .planes = planes, .before = {}}}), w, h);
  ASSERT_EQ(r.DecodeFirst(kLayoutMosaic), 0);
  EXPECT_EQ(r.c->mcusAcross, 40u);
  EXPECT_EQ(r.c->mcuRows, 30u);
  const uint8_t* b = r.c->workBuffer;
  EXPECT_NEAR(b[0], 30, 1);
  EXPECT_NEAR(b[w + 1], 60, 1);
  EXPECT_NEAR(b[479 * w + 639], 60, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 640; x < w; ++x) ASSERT_EQ(b[y * w + x], 128) << y << "," << x;
  for (int y = 480; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(b[y * w + x], 128) << y << "," << x;
  for (size_t i = size_t(w) * h; i < size_t(3) * w * h; i += 997) ASSERT_EQ(b[i], 128);
}

// An 8 x 8 4:4:4 segment of set 0 with no end marker, DC-only blocks: the last byte is fetched before
// the last block's DC, so the read position stands at the end, not beyond it, and the block is stored;
// each block goes through the inverse transform (Y's DC of -4 gives 127, not 128).
TEST(StillSegments, DcOnlyBlocksUpToTheEndOfTheData) {
  // Y: DC category 1, value -1; U: DC 0; V: DC category 2, value 3; each with an end of block (23 bits).
  const Bytes data =
      norvex::Bits().Dc(0, 1, 0).Code(2, 0x00).Dc(0, 0, 0).Code(2, 0x00).Dc(0, 2, 3).Code(2, 0x00).Done();
  ASSERT_EQ(data.size(), 3u);
  const Bytes stream = {0xFF, 0xD0, 0x00, 0x08, 0x00, 0x08, data[0], data[1], data[2]};
  Reader r(stream, 8, 8);
  ASSERT_EQ(r.DecodeFirst(kLayout444), 0);
  const int32_t dc[3] = {int32_t(std::trunc(-1 * norvex::QuantSetDouble[0][0][0])), 0,
                         int32_t(std::trunc(3 * norvex::QuantSetDouble[0][1][0]))};
  ASSERT_EQ(dc[0], -4);
  for (int k = 0; k < 3; ++k) {
    int32_t in[64] = {dc[k]}, samples[64];
    norvex::InverseDct8x8C(in, samples);
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(r.c->workBuffer[64 * k + i], std::clamp(samples[i], 0, 255)) << k << " " << i;
  }
  EXPECT_EQ(r.c->workBuffer[0], 127);
}

// Bad or missing data: the mosaic goes on past the end and stops on bad codes with their number; the
// planar layouts stop with 1 at the first block that fails.
TEST(StillSegments, StopsOnBadData) {
  struct Case {
    const char* name;
    qjpgtest::Fault fault;
    long keepShare;  // keep 1/keepShare of the data (-1: all)
    int mosaic, planar;
  };
  const Case cases[] = {
      {"data cut short", qjpgtest::Fault::None, 2, 0, 1},
      {"invalid DC code", qjpgtest::Fault::InvalidDcCode, -1, 3, 1},
      {"run past 63", qjpgtest::Fault::RunPast63, -1, 4, 1},
      {"ZRL to 65", qjpgtest::Fault::ZrlAt49, -1, 0, 0},
  };
  const int w = 64, h = 48;
  const Bytes rgb = qjpgtest::SmoothRgb(w, h);
  for (const Case& k : cases) {
    for (SegmentLayoutId layout : {kLayoutMosaic, kLayout420}) {
      stilltest::Segment s{.code = 0xC3, .planes = stilltest::PlanesOf(KindOf(layout), rgb, w, h), .before = {}};
      s.fault = k.fault;
      s.faultBlock = 5;
      if (k.keepShare > 0) s.keepBytes = long(stilltest::Entropy(s.planes, 3).size()) / k.keepShare;
      Reader r(stilltest::WriteStream({s}, false), w, h);
      EXPECT_EQ(r.DecodeFirst(layout), layout == kLayoutMosaic ? k.mosaic : k.planar) << k.name << " " << layout;
    }
  }
}

// The fast window against the byte-at-a-time reader on clean, noisy, cut and corrupted streams of two
// segments (FF and a byte other than 00 inside the data, bytes flipped, cuts anywhere): the same result,
// working buffer, reader state and predictors after each segment.
TEST(StillSegments, FastReaderMatchesThePlainReader) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{64, 48}, {72, 40}, {16, 16}};
  std::mt19937 rng(29);
  int cases = 0;
  for (SegmentLayoutId layout : {kLayoutMosaic, kLayout420, kLayout422, kLayout444}) {
    for (const Size z : sizes) {
      // Smooth, lightly noisy, noisy (long codes, large values, many FF bytes) and flat (blocks of a few bits).
      Bytes clean[4];
      for (int picture = 0; picture < 4; ++picture) {
        Bytes rgb = qjpgtest::SmoothRgb(z.w, z.h);
        for (uint8_t& v : rgb) v = picture == 1 ? uint8_t(v + rng() % 48) : picture == 2 ? uint8_t(rng()) : v;
        if (picture == 3) rgb.assign(rgb.size(), 90);
        stilltest::Segment s{.code = 0xC1, .planes = stilltest::PlanesOf(KindOf(layout), rgb, z.w, z.h), .before = {}};
        stilltest::Segment t = s;
        t.code = 0xC3;
        clean[picture] = stilltest::WriteStream({s, t});
      }
      for (int variant = 0; variant < 60; ++variant) {
        Bytes stream = clean[variant >= 24 ? 3 : variant % 3];
        if (variant % 4 == 3) stream.resize(stream.size() - 2);  // no end marker
        const size_t body = 6;                                   // FF, code, two size fields
        if (variant >= 24) {  // FF and a byte, as data, a few bytes apart among blocks of a few bits
          size_t at = body + rng() % (stream.size() / 2);
          for (int k = 0; k < 1 + variant % 3; ++k, at += 2 + rng() % 6)
            stream.insert(stream.begin() + long(at), {0xFF, uint8_t(1 + rng() % 255)});
          if (variant % 2 != 0) stream.resize(at + rng() % 4);  // and the end soon after
        } else if (variant >= 3) {
          const int kind = variant % 4;
          const size_t at = body + rng() % (stream.size() - body);
          if (kind == 0) stream.insert(stream.begin() + long(at), {0xFF, uint8_t(1 + rng() % 255)});
          if (kind == 1) stream[at] ^= uint8_t(1 + rng() % 255);
          if (kind == 2) stream.resize(at);
          if (kind == 3) stream[at] = 0xFF;
        }
        SCOPED_TRACE(testing::Message() << "layout " << layout << " " << z.w << "x" << z.h << " variant " << variant);
        Reader reader(stream, z.w, z.h);
        PipelineContext* c = reader.c.get();
        for (int segment = 0; segment < 2; ++segment) {
          ReleaseWorkBuffer(c);
          if (FindMarker(c) < 0 || ReadSegmentSize(c) != 0) break;
          const PipelineContext before = *c;
          const StreamCursor from = Cursor;
          const int r = DecodeSegmentBody(c, layout);
          const PipelineContext after = *c;
          const StreamCursor to = Cursor;
          const size_t n = SegmentBufferSize(layout, z.w, z.h);
          const Bytes buffer(c->workBuffer, c->workBuffer + n);
          ReleaseWorkBuffer(c);
          *c = before;
          Cursor = from;
          ASSERT_EQ(DecodeSegmentBodyPlain(c, layout), r);
          ASSERT_EQ(Cursor.position, to.position);
          ASSERT_EQ(c->bitCount, after.bitCount);
          ASSERT_EQ(c->bitBuffer, after.bitBuffer);
          ASSERT_EQ(std::memcmp(c->dcPredictor, after.dcPredictor, sizeof after.dcPredictor), 0);
          ASSERT_EQ(Bytes(c->workBuffer, c->workBuffer + n), buffer);
          ++cases;
        }
      }
    }
  }
  EXPECT_GT(cases, 250);
}

}  // namespace
