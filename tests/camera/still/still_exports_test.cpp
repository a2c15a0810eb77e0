// The three still-image exports as a capture application calls them: exact-size sources, outputs
// with canaries behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/camera/still/segment_decoder.h"
#include "codec/camera/still/still_steps.h"
#include "tests/camera/still/still_test_util.h"

namespace {

using namespace stilltest;
using Bytes = std::vector<uint8_t>;
using norvex::still::PipelineContext;

// Size used by most cases; PlanarSize and the written size in RepeatableWithMargins both scale
// from it.
constexpr int W = 64, H = 48;

// Built once on first use and kept for the run, so every segment made from it shares the same
// bytes.
const Bytes& PictureA() {
  static const Bytes rgb = qjpgtest::SmoothRgb(W, H);
  return rgb;
}
// A second picture: the first one mirrored.
const Bytes& PictureB() {
  static const Bytes rgb = [] {
    Bytes m(PictureA().size());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int k = 0; k < 3; ++k) m[3 * (y * W + x) + k] = PictureA()[3 * (y * W + W - 1 - x) + k];
    return m;
  }();
  return rgb;
}

// A segment with marker code `code` holding rgb laid out by PlanesOf as the given kind; other
// Segment fields keep their defaults.
Segment Seg(uint8_t code, int kind, const Bytes& rgb = PictureA()) {
  Segment s;
  s.code = code;
  s.planes = PlanesOf(kind, rgb, W, H);
  return s;
}

// a is taken by value, so the caller's vector is not changed.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Planar bytes of a kind, every byte, against the blocks libjpeg-turbo reads from the same data.
void ExpectPeerPlanes(const Bytes& out, const qjpgtest::FramePlanes& planes, int set) {
  bool ok = false;
  // The planes read through libjpeg's coefficients are the reference; a failed read stops this
  // check before any comparison.
  const qjpgtest::FramePlanes exact = ExactPlanes(planes, set, &ok);
  ASSERT_TRUE(ok);
  size_t at = 0;
  for (int c = 0; c < exact.count; ++c) {
    // The output holds the components back to back, each the size of its reference plane; at is
    // the running offset.
    const Bytes part(out.begin() + long(at), out.begin() + long(at + exact.plane[c].size()));
    EXPECT_EQ(part, exact.plane[c]) << "component " << c;
    at += exact.plane[c].size();
  }
}

// Bytes of a planar W x H result: 4:2:0 adds two quarter-size chroma planes (3072 + 1536 = 4608
// for 64 x 48), 4:2:2 two half-size ones, any other kind three full planes.
size_t PlanarSize(int kind) {
  const size_t n = size_t(W) * H;
  return kind == k420 ? n * 3 / 2 : kind == k422 ? 2 * n : 3 * n;
}

// Planar results, top-down, with the rest of the output left as it was.
TEST(StillExports, PlanarSegmentsMatchTheJpegPeer) {
  struct Case {
    uint32_t type;
    uint8_t code;
    int kind;
  };
  // Type, marker code and plane kind; the quantisation set the peer uses comes from QuantSetFor
  // with the code.
  const Case cases[] = {{6, 0xD1, k422}, {7, 0xD3, k444}, {6, 0xC5, k420}, {7, 0xC1, k420},
                        {9, 0xC2, k420}, {5, 0xD3, k420}, {5, 0xE5, k420}, {6, 0xE2, k422}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.type << " code " << std::hex << int(k.code));
    const Segment s = Seg(k.code, k.kind);
    const Output out = Convert(k.type, W, H, WriteStream({s}));
    ExpectPeerPlanes(out.Picture(), s.planes, QuantSetFor(k.code, 0));
    // Every byte past the planar size must still hold the canary, so a planar result writes no
    // more than PlanarSize.
    for (size_t i = PlanarSize(k.kind); i < out.bytes; ++i) ASSERT_EQ(out.buffer[i], kCanary) << i;
    EXPECT_TRUE(out.CanariesKept());
  }
}

// Marker rules: each stream gives the same output as a plain one-segment stream (or nothing).
TEST(StillExports, MarkerRules) {
  // Bytes ahead of the first FF that the reader must skip.
  Segment garbage = Seg(0xC3, k420);
  garbage.before = {0x12, 0x00, 0x7F, 0xFE};
  Segment fill = Seg(0xC3, k420);
  fill.fill = 2;  // FF FF FF C3
  Segment wide = Seg(0xC3, k420);
  // A declared width one more than the request.
  wide.widthField = W + 1;
  wide.sizeOnly = true;
  // tall starts as a copy of wide, so sizeOnly carries over before the size fields change.
  Segment tall = wide;
  tall.widthField = -1;
  tall.heightField = H + 1;
  // Two whole streams back to back: the second, with the mirrored picture, follows the first
  // stream's end marker and must not change the output.
  const Bytes afterEnd = Concat(WriteStream({Seg(0xC3, k420)}), WriteStream({Seg(0xC5, k420, PictureB())}));
  struct Case {
    const char* name;
    uint32_t type;
    Bytes stream, same;  // same empty: nothing written
  };
  const Case cases[] = {
      {"garbage before the first FF", 6, WriteStream({garbage}), WriteStream({Seg(0xC3, k420)})},
      {"fill bytes before the code", 7, WriteStream({fill}), WriteStream({Seg(0xC3, k420)})},
      {"C4 is set 2", 6, WriteStream({Seg(0xC4, k420)}), WriteStream({Seg(0xC2, k420)})},
      {"D0 after C3 keeps set 3", 6, WriteStream({Seg(0xC3, k420), Seg(0xD0, k422, PictureB())}),
       WriteStream({Seg(0xD3, k422, PictureB())})},
      {"E0 after D5 keeps set 5", 7, WriteStream({Seg(0xD5, k444), Seg(0xE0, k444, PictureB())}),
       WriteStream({Seg(0xE5, k444, PictureB())})},
      {"a segment one pixel too wide is skipped", 6, WriteStream({wide, Seg(0xC5, k420, PictureB())}),
       WriteStream({Seg(0xC5, k420, PictureB())})},
      {"a segment one pixel too tall is skipped", 9, WriteStream({tall, Seg(0xC2, k420, PictureB())}),
       WriteStream({Seg(0xC2, k420, PictureB())})},
      {"FF D9 ends the stream", 6, afterEnd, WriteStream({Seg(0xC3, k420)})},
      {"the last segment wins", 7, WriteStream({Seg(0xC3, k420), Seg(0xC5, k420, PictureB())}),
       WriteStream({Seg(0xC5, k420, PictureB())})},
      {"a code outside the table ends the stream", 6, WriteStream({Seg(0xC6, k420)}), {}},
      {"type 9 ends at a D segment", 9, WriteStream({Seg(0xD3, k420)}), {}},
      {"no marker at all", 6, Bytes(100, 0x55), {}},
  };
  for (const Case& k : cases) {
    const Output out = Convert(k.type, W, H, k.stream);
    EXPECT_TRUE(out.CanariesKept()) << k.name;
    // An empty expected stream means the call must leave the output exactly as Output created it.
    if (k.same.empty()) {
      EXPECT_TRUE(out.Untouched()) << k.name;
    } else {
      // Checked through a second conversion, so this proves equality with the plain stream, not
      // the decoded values themselves.
      EXPECT_EQ(out.Picture(), Convert(k.type, W, H, k.same).Picture()) << k.name;
    }
  }
  // C0 first: set 0.
  const Segment first = Seg(0xC0, k420);
  ExpectPeerPlanes(Convert(6, W, H, WriteStream({first})).Picture(), first.planes, 0);
}

// Rows of a picture that tell their order: row y filled with y.
Output RowNumbered(size_t rowBytes, uint32_t h) {
  Output out(rowBytes * h);
  // Row y is filled with byte y, so after a flip row 0 holds h - 1.
  for (uint32_t y = 0; y < h; ++y) std::fill_n(out.buffer.begin() + long(y * rowBytes), rowBytes, uint8_t(y));
  return out;
}

TEST(StillExports, PolaroidMarkersAndResults) {
  // FF FF FF C3 ends at the second FF; garbage first ends at once; a D code ends; each still flips.
  Segment fill = Seg(0xC3, kMosaic);
  fill.fill = 2;
  Segment garbage = Seg(0xC3, kMosaic);
  garbage.before = {0x00};
  // None of these yields a picture for type 5, yet each call returns 0 and the rows still come out
  // flipped.
  for (const Bytes& stream : {WriteStream({fill}), WriteStream({garbage}), WriteStream({Seg(0xD3, k420)}), Bytes{}}) {
    const qjpgtest::ExactBuffer exact = qjpgtest::ExactCopy(stream);
    const ConvertRequest r = Request(5, W, H, uint32_t(stream.size()));
    Output out = RowNumbered(W, H);
    const Bytes before = out.Picture();
    // The empty stream is passed as a null source with size 0.
    EXPECT_EQ(ConvertToPolaroid(&r, stream.empty() ? nullptr : exact.get(), out.data()), 0);
    EXPECT_EQ(out.Picture(), Flipped(before, W));
    EXPECT_TRUE(out.CanariesKept());
  }
  struct Case {
    uint32_t type, w, h;
    int32_t result;
  };
  // Types other than 5 come back as their own number, and a zero or 65535 dimension as -1, with
  // nothing written.
  const Case refused[] = {{4, W, H, 4},  {6, W, H, 6},  {7, W, H, 7},         {9, W, H, 9},
                          {0, 0, H, -1}, {5, W, 0, -1}, {5, 65535, 65535, -1}};
  for (const Case& k : refused) {
    const Bytes source(16, 0xFF);
    const qjpgtest::ExactBuffer exact = qjpgtest::ExactCopy(source);
    const ConvertRequest r = Request(k.type, k.w, k.h, uint32_t(source.size()));
    Output out(256);
    EXPECT_EQ(ConvertToPolaroid(&r, exact.get(), out.data()), k.result) << k.type;
    EXPECT_TRUE(out.Untouched());
    EXPECT_TRUE(out.CanariesKept());
  }
}

TEST(StillExports, PolaroidMosaicOfFlatCells) {
  const uint8_t grey[4] = {128, 128, 128, 128};
  Segment s;
  s.code = 0xC2;
  s.planes = qjpgtest::MakePlanes(0, W, H, grey);
  // Starts non-zero so that a result never written fails the check.
  int32_t result = -5;
  const Output out = Polaroid(5, W, H, WriteStream({s}), &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(out.CanariesKept());
  // Rows flipped: the B G row of the last cell row first.
  for (int x = 0; x < W; x += 2) {
    ASSERT_EQ(out.buffer[x], 125);
    ASSERT_EQ(out.buffer[x + 1], 132);
    ASSERT_EQ(out.buffer[(H - 1) * W + x], 132);
    ASSERT_EQ(out.buffer[(H - 1) * W + x + 1], 135);
  }
  // Types 0-3 copy and flip; an odd height keeps its middle row.
  Bytes raw(W * 5);
  // Bytes i * 13 mod 256 make each row differ, so a wrong row order or a lost middle row shows.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 13);
  const Output copy = Polaroid(2, W, 5, raw, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(copy.Picture(), Flipped(raw, W));
}

TEST(StillExports, RawMosaicTypesAreOneGrbgDemosaic) {
  Bytes raw(W * H);
  // Mixes the index with a shifted copy so neighbouring samples differ.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t((i * 37) ^ (i >> 5));
  auto c = Context(W, H);
  Bytes expected(3 * W * H);
  // The reference runs DemosaicGRBG on its own context, then flips rows of 3 * W bytes, the RGB
  // row stride.
  norvex::still::DemosaicGRBG(c.get(), expected.data(), raw.data());
  expected = Flipped(expected, 3 * W);
  // All four raw types must give this one picture.
  for (uint32_t type = 0; type < 4; ++type) {
    FrameStats stats;
    // Filled with 0x5A so that the check below proves raw types write zero into every byte of the
    // stats.
    std::memset(&stats, 0x5A, sizeof stats);
    const Output out = Convert(type, W, H, raw, Params(1, 1000, 1, 1), &stats);
    EXPECT_EQ(out.Picture(), expected) << type;
    EXPECT_TRUE(out.CanariesKept());
    const Bytes zeros(sizeof stats, 0);
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t*>(&stats), reinterpret_cast<uint8_t*>(&stats) + sizeof stats), zeros);
  }
}

// The colour chains against their steps run by hand: sharpening only above width 320.
TEST(StillExports, ColourChainsSharpenAboveWidth320) {
  using namespace norvex::still;
  // Width 320 is run without sharpening and 322 with it.
  for (uint32_t w : {320u, 322u}) {
    const uint32_t h = 16;
    Bytes rgb = qjpgtest::SmoothRgb(int(w), int(h));
    for (size_t i = 0; i < rgb.size(); ++i) {  // soft detail: 4x4 squares 12 levels apart
      const size_t x = i / 3 % w, y = i / 3 / w;
      // The parity of (x / 4) ^ (y / 4) picks the sign: x = 5, y = 0 is odd, so +6.
      rgb[i] = uint8_t(std::clamp(int(rgb[i]) + (((x / 4) ^ (y / 4)) & 1 ? 6 : -6), 0, 255));
    }
    // Type 4: the reduced raw form of a mosaic with detail.
    Bytes reduced;
    // Each pair of rows gives W bytes from the even row, taking channel 1 at even x and channel 0
    // at odd x, each XORed with x * 29 for detail. Then come W / 2 bytes of channel 2 from the odd
    // row at even x: 480 bytes per pair for width 320.
    for (uint32_t y = 0; y < h; y += 2) {
      for (uint32_t x = 0; x < w; ++x) reduced.push_back(uint8_t(rgb[3 * (y * w + x) + (x & 1 ? 0 : 1)] ^ (x * 29)));
      for (uint32_t x = 0; x < w; x += 2) reduced.push_back(uint8_t(rgb[3 * ((y + 1) * w + x) + 2]));
    }
    for (uint32_t type : {4u, 5u}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " width " << w);
      Segment s;
      s.code = 0xC3;
      s.planes = PlanesOf(kMosaic, rgb, int(w), int(h));
      // Type 4 takes the reduced bytes directly; type 5 takes a one-segment C3 stream of the
      // mosaic.
      const Bytes source = type == 4 ? reduced : WriteStream({s});
      FrameStats stats{};
      const uint32_t sensor = 0x00400000;  // sensor byte below 0x80: the scene flag
      const Output out = Convert(type, w, h, source, Params(1, 1000, 1, 1), &stats, -1, sensor);
      EXPECT_TRUE(out.CanariesKept());

      auto c = Context(w, h);
      // The hand-run chain must share these settings with the converted call for the pictures to
      // match.
      c->saturationEnable = 1, c->gammaLevel = 1000, c->autoLevels = 1, c->colourOn = 1, c->sensorWord = sensor;
      SelectGammaCurve(c.get());
      Bytes picture(3 * w * h), work(3 * w * h, 128);
      if (type == 4) {
        // Type 4 has no AnalyseMosaic step, so the scene flag is set here.
        c->sceneFlag = 1;
        ExpandReducedRaw(picture.data(), source.data(), w, h);
      } else {
        // The segment reader is walked by hand: cursor, Huffman tables, first bits, then the
        // marker, before decoding with set 3, the set a C3 code keeps.
        const qjpgtest::ExactBuffer exact = qjpgtest::ExactCopy(source);
        SetCursor(exact.get(), exact.size);
        BuildHuffmanDecoders(c.get());
        PrimeBits(c.get());
        FindMarker(c.get());
        c->quantSet = 3;
        ASSERT_EQ(DecodeMosaicSegment(c.get()), 0);
        // The decoded cells are copied out before the work buffer is released.
        std::copy_n(c->workBuffer, work.size(), work.begin());
        ReleaseWorkBuffer(c.get());
        ComponentsToMosaic(c.get(), picture.data(), work.data());
        AnalyseMosaic(c.get(), picture.data());
      }
      DemosaicGRBG(c.get(), work.data(), picture.data());
      RgbToYuv420(c.get(), picture.data(), work.data());
      // The sharpening threshold depends on the type: 18 for the reduced raw, 6 for segments.
      if (w > 320) SharpenLuma(c.get(), picture.data(), 6, type == 4 ? 18 : 6);
      SmoothChroma(c.get(), work.data(), picture.data());
      Yuv420ToRgb(c.get(), picture.data(), work.data());
      GammaExposureWhiteBalance(c.get(), picture.data());
      // AutoLevels runs only while the scene flag is clear.
      if (c->sceneFlag == 0) AutoLevels(c.get(), picture.data());
      ApplySaturation(c.get(), picture.data());
      // Every step works top-down; the export gives the same picture with its rows in reverse
      // order.
      EXPECT_EQ(out.Picture(), Flipped(picture, 3 * w));
      EXPECT_EQ(stats.lumaMean, c->lumaMean);
      // A non-zero mean shows the stats were filled, not left at the zero they started with.
      EXPECT_NE(stats.lumaMean, 0);
    }
  }
}

TEST(StillExports, GreySegmentsAndFlips) {
  Segment s = Seg(0xC3, kMosaic);
  // With Params(0) the segment comes out grey: each pixel must have three equal bytes.
  const Output grey = Convert(5, W, H, WriteStream({s}), Params(0));
  const Bytes p = grey.Picture();
  for (size_t i = 0; i < p.size(); i += 3) ASSERT_TRUE(p[i] == p[i + 1] && p[i] == p[i + 2]) << i;
  // A C then a D segment in type 5: planar, not flipped; a D then a C: the picture, flipped.
  const Output planar = Convert(5, W, H, WriteStream({s, Seg(0xD3, k420)}), Params(0));
  // The later D segment writes its planar bytes over the start of the flipped grey picture; the
  // rest stays flipped grey.
  EXPECT_EQ(planar.Picture(), [&] {
    Bytes e = Flipped(p, 3 * W);
    const Bytes d = Convert(5, W, H, WriteStream({Seg(0xD3, k420)})).Picture();
    std::copy_n(d.begin(), PlanarSize(k420), e.begin());
    return e;
  }());
  EXPECT_EQ(Convert(5, W, H, WriteStream({Seg(0xD3, k420), s}), Params(0)).Picture(), p);
}

TEST(StillExports, RefusedRequestsWriteNothing) {
  struct Case {
    const char* name;
    uint32_t type, w, h;
  };
  const Case cases[] = {
      {"width 0", 5, 0, 48},
      {"height 0", 0, 64, 0},
      {"2x2 raw", 0, 2, 2},
      {"2x2 reduced", 4, 2, 2},
      {"odd raw", 1, 63, 48},
      {"odd reduced", 4, 64, 47},
      {"huge raw", 3, 65535, 65535},
      {"huge segments", 6, 65535, 65535},
      {"huge reduced", 4, 40000, 40000},
  };
  // One 9216-byte source, enough for a 64 x 48 RGB picture, serves every case.
  const Bytes source(64 * 48 * 3, 0x80);
  for (const Case& k : cases) {
    const qjpgtest::ExactBuffer exact = qjpgtest::ExactCopy(source);
    const ConvertRequest r = Request(k.type, k.w, k.h, uint32_t(source.size()));
    const ConvertParams params = Params();
    Output out(256);
    FrameStats stats;
    std::memset(&stats, 0x5A, sizeof stats);
    // Only the test version takes a stats pointer, so it is the only call that can check lumaMean.
    ConvertToRgb24C_TestVersion(&r, &params, exact.get(), out.data(), &stats);
    EXPECT_TRUE(out.Untouched()) << k.name;
    EXPECT_TRUE(out.CanariesKept()) << k.name;
    // Stats started as 0x5A bytes, so each refused request must have written lumaMean as 0.
    EXPECT_EQ(stats.lumaMean, 0) << k.name;
  }
  // A colour mosaic segment the chain cannot take is skipped; an empty stream reads nothing and flips.
  for (const auto& [w, h] : {std::pair{30, 2}, std::pair{31, 6}}) {
    const Bytes stream = WriteStream({Segment{.code = 0xC1, .planes = qjpgtest::MakePlanes(0, w, h), .before = {}}});
    EXPECT_TRUE(Convert(5, w, h, stream).Untouched()) << w << "x" << h;
    EXPECT_FALSE(Convert(5, w, h, stream, Params(0)).Untouched()) << w << "x" << h;  // grey takes it
  }
  const ConvertRequest empty = Request(5, 4, 3, 0);
  const ConvertParams params = Params();
  // Rows of 12 bytes are 4 RGB pixels, so the flip works on a 4 x 3 picture.
  Output rows = RowNumbered(12, 3);
  const Bytes before = rows.Picture();
  ConvertToRgb24C(&empty, &params, nullptr, rows.data());
  EXPECT_EQ(rows.Picture(), Flipped(before, 12));
}

// Two calls with the same arguments give the same bytes, areas no block reached included.
TEST(StillExports, RepeatableWithMargins) {
  // 648 x 488 is not a multiple of 16 either way, which leaves margins no block reaches.
  const int w = 648, h = 488;
  const Bytes rgb = qjpgtest::SmoothRgb(w, h);
  Segment mosaic;
  mosaic.code = 0xC3;
  mosaic.planes = PlanesOf(kMosaic, rgb, w, h);
  Segment planar;
  planar.code = 0xD5;
  planar.planes = PlanesOf(k420, rgb, w, h);
  for (const Segment& s : {mosaic, planar}) {
    const Bytes stream = WriteStream({s});
    const qjpgtest::ExactBuffer exact = qjpgtest::ExactCopy(stream);
    const ConvertRequest r = Request(5, w, h, uint32_t(stream.size()));
    const ConvertParams params = Params(1, 1000, 1, 1);
    // The two outputs start as 0x00 and 0xFF, so any byte the calls leave unwritten differs
    // between them.
    Output a(size_t(w) * h * 3, 0x00), b(size_t(w) * h * 3, 0xFF);
    ConvertToRgb24C(&r, &params, exact.get(), a.data());
    ConvertToRgb24C(&r, &params, exact.get(), b.data());
    // A mosaic result fills the whole buffer. A planar one writes the 4:2:0 size scaled from 64 x
    // 48 to this size: 4608 * 648 * 488 / 3072 = 474336 bytes.
    const size_t written = s.code == 0xC3 ? a.bytes : PlanarSize(k420) * w * h / (W * H);
    EXPECT_TRUE(std::equal(a.buffer.begin(), a.buffer.begin() + long(written), b.buffer.begin()));
    EXPECT_TRUE(a.CanariesKept() && b.CanariesKept());
  }
}

}  // namespace
