// What a frame that cannot be decoded gives: the result, and whether the output was written.
#include <gtest/gtest.h>

#include "codec/camera/frame/decoder_record.h"
#include "codec/camera/frame/qjpg_format.h"
#include "tests/camera/decoder/frame_test_util.h"

namespace {

using namespace qjpgtest;

constexpr int kW = 64, kH = 32;
constexpr uint32_t kUYVY = 0x59565955;

FramePlanes Picture(int mode) {
  const std::vector<uint8_t> rgb = SmoothRgb(kW, kH);
  if (mode >= 4) return PlanesFromRgb(mode, rgb.data(), kW, kH);
  std::vector<uint8_t> cells;
  for (int y = 0; y < kH; y += 2)
    for (int x = 0; x < kW; x += 2) {
      const uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
      cells.insert(cells.end(), {p[0], p[1], p[2], p[1]});
    }
  return PlanesFromCells(mode, cells.data(), kW, kH);
}

std::vector<uint8_t> FaultyFrame(int mode, Fault fault, size_t faultByte = 0, long faultBlock = -1) {
  PayloadOptions o;
  o.quantSet = 3;
  o.fault = fault;
  o.faultByte = faultByte;
  o.faultBlock = faultBlock;
  return MakeFrame(EncodePayload(Picture(mode), o), FrameFlags(mode, 3));
}

size_t LastMcu(int mode) {
  PayloadOptions o;
  o.quantSet = 3;
  return LastMcuStart(Picture(mode), o);
}

// Mosaic frames stop at the first error with the output untouched; 4:2:2 frames run the pipeline
// on what was decoded and report the broken end with the picture written.
TEST(FrameErrors, BrokenPayloadsInMosaicAnd422Frames) {
  struct Case {
    const char* what;
    int mode;
    Fault fault;
    size_t faultByte;  // 0: none; 1: half the last MCU's start; 2: just inside the last MCU
    int result;
    bool written;
  };
  const Case cases[] = {
      {"truncated before the last MCU", 2, Fault::Truncate, 1, 11, false},
      {"truncated before the last MCU", 6, Fault::Truncate, 1, 13, true},
      {"truncated inside the last MCU", 2, Fault::Truncate, 2, 13, true},
      {"truncated inside the last MCU", 6, Fault::Truncate, 2, 13, true},
      {"FF D9 removed", 2, Fault::RemoveEnd, 0, 13, true},
      {"FF D9 removed", 6, Fault::RemoveEnd, 0, 13, true},
      {"FF D9 in the middle", 2, Fault::InsertEnd, 1, 11, false},
      {"FF D9 in the middle", 6, Fault::InsertEnd, 1, 5, true},
      {"zero padding before FF D9", 6, Fault::ZeroPadding, 3, 13, true},
  };
  for (const Case& c : cases) {
    const size_t last = LastMcu(c.mode);
    const size_t at = c.faultByte == 1 ? last / 2 : c.faultByte == 2 ? last + 1 : c.faultByte;
    Stream s(kW, kH, 0, uint32_t(c.mode), 3);
    EXPECT_EQ(s.Decode(FaultyFrame(c.mode, c.fault, at)), c.result) << c.what << ", mode " << c.mode;
    EXPECT_EQ(!s.Untouched(), c.written) << c.what << ", mode " << c.mode;
  }
}

// (Not in block 0: the reader takes the first payload byte as data, so a leading FF 00 reads as 16 bits.)
TEST(FrameErrors, BadCodesStopMosaicFramesAtOnce) {
  Stream s(kW, kH, 0, 1, 3);
  EXPECT_EQ(s.Decode(FaultyFrame(1, Fault::InvalidDcCode, 0, 1)), 3);
  EXPECT_TRUE(s.Untouched());
  EXPECT_EQ(s.Decode(FaultyFrame(1, Fault::RunPast63, 0, 1)), 4);
  EXPECT_TRUE(s.Untouched());
  // A 4:2:2 frame is decoded up to the bad block and fails its end check.
  Stream yuv(kW, kH, 0, 6, 3);
  EXPECT_NE(yuv.Decode(FaultyFrame(6, Fault::InvalidDcCode, 0, 3)), 0);
  EXPECT_FALSE(yuv.Untouched());
}

TEST(FrameErrors, ModeNineUnderModeInFrameIsRefusedAndRemembered) {
  Stream s(kW, kH, norvex::ModeInFrame, 6, 3);
  std::vector<uint8_t> frame = FaultyFrame(6, Fault::None);
  const uint32_t nine = (9u << 7) | (3u << 11);
  std::memcpy(frame.data() + 4, &nine, 4);
  EXPECT_EQ(s.Decode(frame), 9);
  EXPECT_TRUE(s.Untouched());
  EXPECT_EQ(s.decoder->frameMode, 9u);
  EXPECT_EQ(s.Decode(FaultyFrame(6, Fault::None)), 0);
  EXPECT_EQ(s.decoder->frameMode, 6u);
}

TEST(FrameErrors, OutputFormatsOtherThanBgrI420AndYuy2) {
  for (uint32_t format : {kUYVY, 1u, 0x32315659u /*YV12*/}) {
    for (int mode : {6, 7}) {
      Stream s(kW, kH, 0, uint32_t(mode), 3);
      EXPECT_EQ(s.Decode(FaultyFrame(mode, Fault::None), format, 0, 3 * kW * kH), 9) << mode;
      EXPECT_TRUE(s.Untouched());
    }
    Stream jpeg(kW, kH, 0, 8, 0);
    const auto frame = MakeFrame(EncodeBaselineJpeg(SmoothRgb(kW, kH).data(), kW, kH), FrameFlags(8, 0));
    EXPECT_EQ(jpeg.Decode(frame, format, 0, 3 * kW * kH), 9);
    EXPECT_TRUE(jpeg.Untouched());
  }
}

TEST(FrameErrors, FramesTheBuffersOrStepsCannotTakeAreRefusedUntouched) {
  struct Case {
    int w, h;
    uint32_t openFlags, mode;
  };
  const Case cases[] = {
      {32, 16, 1, 4}, {32, 16, 1, 5}, {32, 16, 1, 6}, {32, 16, 1, 7},  // DoubleSize, modes 4-7
      {64, 32, 8, 5}, {64, 32, 8, 2}, {64, 32, 8, 7},                  // ReducedFrames but mode 6
      {2, 2, 0, 0},   {5, 4, 0, 3},   {4, 5, 0, 1},                    // mosaics too small or odd
      {1, 1, 8, 6},                                                    // nothing to decode
  };
  for (const Case& c : cases) {
    Stream s(c.w, c.h, c.openFlags, c.mode, 3);
    ASSERT_NE(s.decoder, nullptr);
    const auto frame = FaultyFrame(int(c.mode), Fault::None);
    EXPECT_EQ(s.Decode(frame, 0, 0, 3 * size_t(c.w) * c.h), 9)
        << c.w << "x" << c.h << " flags " << c.openFlags << " mode " << c.mode;
    EXPECT_TRUE(s.Untouched());
  }
  // Whole JPEG pictures must have the stream's size (as rounded: width to 4, height to 2).
  const std::vector<uint8_t> rgb = SmoothRgb(200, 100);
  for (auto [w, h] : {std::pair{62, 31}, {32, 16}, {200, 100}}) {
    Stream s(kW, kH, 0, 8, 0);
    const auto frame = MakeFrame(EncodeBaselineJpeg(rgb.data(), w, h), FrameFlags(8, 0));
    EXPECT_EQ(s.Decode(frame), (w == 62 && h == 31) ? 0 : 9) << w << "x" << h;
    EXPECT_EQ(s.Untouched(), !(w == 62 && h == 31));
  }
}

TEST(FrameErrors, FramesAreReadOnlyWithinTheirSize) {
  // The sized entry ends the payload at the frame's end, so an inflated length changes nothing.
  std::vector<uint8_t> frame = FaultyFrame(6, Fault::None);
  Stream s(kW, kH, 0, 6, 3);
  ASSERT_EQ(s.Decode(frame), 0);
  const std::vector<uint8_t> good = s.out;
  const uint32_t inflated = 0x7FFFFFFF;
  std::memcpy(frame.data(), &inflated, 4);
  EXPECT_EQ(s.Decode(frame), 0);
  EXPECT_EQ(s.out, good);
  // An empty payload reads nothing; a frame shorter than its header is not decoded.
  EXPECT_NE(s.Decode(MakeFrame({}, FrameFlags(6, 3))), 0);
  EXPECT_EQ(s.Decode(std::vector<uint8_t>(13, 0)), 11);
  EXPECT_TRUE(s.Untouched());
  Stream jpeg(kW, kH, 0, 8, 0);
  EXPECT_EQ(jpeg.Decode(MakeFrame({}, FrameFlags(8, 0))), 999);
  EXPECT_TRUE(jpeg.Untouched());
}

}  // namespace
