// The room that codec/norvex.h promises JPEG_Encode's callers, 612 + 415 x B bytes with B the 8x8 blocks
// of the picture padded to whole MCUs: the encoder's own limit is that room, and the pictures that code
// longest fit in it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/jpegenc/jpeg_encoder.h"
#include "codec/norvex.h"
#include "tests/jpegenc/encoder_model.h"

namespace {

using enctest::Bytes;

// The header's formula, worked out here.
uint64_t PromisedRoom(uint32_t format, uint64_t w, uint64_t h) {
  uint64_t blocks;
  if (format == 7 || format == 9) {
    blocks = ((w + 7) / 8) * ((h + 7) / 8) * (format == 9 ? 3 : 1);
  } else {
    const bool packed422 = format == 2 || format == 3 || format == 8;
    blocks = ((w + 15) / 16) * ((h + 15) / 16) * (packed422 ? 8 : 6);
  }
  return 612 + 415 * blocks;
}

uint64_t InputBytes(uint32_t format, uint64_t w, uint64_t h) {
  switch (format) {
    case 0:
    case 1:
      return w * h * 3 / 2;
    case 5:
    case 9:
      return w * h * 3;
    case 7:
      return w * h;
    default:
      return w * h * 2;
  }
}

constexpr uint32_t kFormats[] = {0, 1, 2, 3, 4, 5, 7, 8, 9};

TEST(JpegEncodeBound, EncoderLimitIsThePromisedRoom) {
  const struct {
    uint32_t w, h;
  } sizes[] = {{2, 2}, {16, 16}, {18, 14}, {64, 48}, {640, 480}, {1000, 2}, {65534, 65534}};
  for (uint32_t format : kFormats) {
    for (const auto& s : sizes) {
      SCOPED_TRACE(std::to_string(format) + ": " + std::to_string(s.w) + "x" + std::to_string(s.h));
      EXPECT_EQ(norvex::jpegenc::EncodeCapacity(format, s.w, s.h), PromisedRoom(format, s.w, s.h));
    }
  }
  // Odd sizes where the layout takes them.
  EXPECT_EQ(norvex::jpegenc::EncodeCapacity(7, 1, 1), 612u + 415u);
  EXPECT_EQ(norvex::jpegenc::EncodeCapacity(9, 9, 17), 612u + 415u * 2 * 3 * 3);
  EXPECT_EQ(norvex::jpegenc::EncodeCapacity(3, 17, 1), 612u + 415u * 2 * 8);
  EXPECT_EQ(norvex::jpegenc::EncodeCapacity(5, 65535, 65535), 612 + uint64_t{415} * 4096 * 4096 * 6);
}

// Samples of 0 or 255 at random: the most energy a block can hold, at quality index 4 (every factor 1),
// in every layout, into exactly the promised room with a guard behind it.
TEST(JpegEncodeBound, NoiseOfFullSwingFitsTheRoom) {
  const uint32_t w = 34, h = 18;  // pads in both directions
  for (uint32_t format : kFormats) {
    SCOPED_TRACE(format);
    Bytes in = enctest::Noise(InputBytes(format, w, h), 27 + format);
    for (uint8_t& b : in) b = (b & 1) ? 255 : 0;
    const size_t room = PromisedRoom(format, w, h);
    Bytes out(room + 64, 0xAA);
    const int32_t n = JPEG_Encode(format, out.data(), in.data(), w, h, 4);
    ASSERT_GT(n, 607);
    EXPECT_LT(size_t(n), room);
    EXPECT_EQ(out[size_t(n)], 0);
    EXPECT_EQ(Bytes(out.begin() + room, out.end()), Bytes(64, 0xAA));
    EXPECT_EQ(out[size_t(n) - 2], 0xFF);
    EXPECT_EQ(out[size_t(n) - 1], 0xD9);
  }
}

}  // namespace
