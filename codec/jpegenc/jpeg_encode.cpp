// JPEG_Encode: argument checks, the in-place flip of bitmap input, the padded size, the frame
// description and the marker segments around the scan.
#include <cstdio>
#include <memory>
#include <new>

#include "codec/jpegenc/encoder_tables.h"
#include "codec/jpegenc/jfif_segments.h"
#include "codec/jpegenc/jpeg_encoder.h"
#include "codec/norvex.h"

namespace norvex::jpegenc {

namespace {

// Accepts exactly the values of JpegInputFormat, 0 to 9 without 6.
bool HasLayout(uint32_t format) { return format <= 9 && format != 6; }
bool EightByEight(uint32_t format) { return format == kFormatGrey || format == kFormatPlanar444; }

// Luma is 2x2 and each chroma component 1x1 (4:2:0), or 1x2 for the 4:2:2 formats, giving 4 + 1 +
// 1 = 6 or 4 + 2 + 2 = 8 blocks per 16x16 MCU as EncodeCapacity counts them. Planar 4:4:4 makes
// every component 1x1. RGB input takes the 4:2:0 frame since it is converted to I420.
void SetFrame(JPEGEncoderState& s) {
  s.componentCount = 3;
  const uint8_t chromaV = (s.format == kFormatUYVY || s.format == kFormatYUY2 || s.format == kFormatPlanar422) ? 2 : 1;
  const uint8_t lumaHV = s.format == kFormatPlanar444 ? 1 : 2;
  s.hSampling[0] = s.vSampling[0] = lumaHV;
  s.hSampling[1] = s.hSampling[2] = 1;
  s.vSampling[1] = s.vSampling[2] = chromaV;
  // Luma uses Huffman set 0 and both chroma components share set 1.
  const int32_t selector[3] = {0, 1, 1};
  for (int c = 0; c < 3; ++c) s.dcSelector[c] = s.acSelector[c] = selector[c];
  // Grey keeps the chroma fields set, but componentCount of 1 stops anything from reading them.
  if (s.format == kFormatGrey) {
    s.componentCount = 1;
    s.hSampling[0] = s.vSampling[0] = 1;
  }
}

void WriteHeaders(JPEGEncoderState& s) {
  SegmentComponent components[3];
  for (int c = 0; c < s.componentCount; ++c) {
    // H in the high nibble and V in the low nibble, so 2 and 2 give 0x22. The DC and AC table
    // selectors are packed the same way.
    components[c].samplingHV = static_cast<uint8_t>(s.hSampling[c] * 16 + s.vSampling[c]);
    components[c].quantTable = static_cast<uint8_t>(c == 0 ? 0 : 1);
    components[c].huffmanTables = static_cast<uint8_t>(s.dcSelector[c] * 16 + s.acSelector[c]);
  }
  uint8_t header[kMaxHeaderBytes];
  // The frame header carries the unpadded size, so a decoder drops the padding added to whole
  // MCUs.
  const size_t n = WriteHeaderSegments(header, s.quant[0], s.quant[1], s.unpaddedHeight, s.unpaddedWidth, components,
                                       s.componentCount, true);
  PutBytes(s.writer, header, n);
}

// Longest coded block: a DC of size 11 with its longest code, 63 AC values of size 10 with 16-bit codes.
constexpr uint64_t kMaxBlockBits = 11 + 11 + 63 * (16 + 10);
// 11 + 11 + 63 x 26 = 1660 bits, doubled for byte stuffing, gives 3320 bits = 415 bytes per block.
static_assert(kMaxBlockBits * 2 / 8 == 415);

}  // namespace

uint64_t PaddedDimension(uint32_t format, uint32_t n) {
  if (EightByEight(format)) return (uint64_t{n} + 7) / 8 * 8;
  return n % 16 == 0 ? n : (uint64_t{n} / 16 + 1) * 16;
}

uint64_t InputSize(uint32_t format, uint32_t width, uint32_t height) {
  const uint64_t wh = uint64_t{width} * height;
  switch (format) {
    case kFormatI420:
    case kFormatYV12:
      // 640x480 gives 307200 + 2 x 320 x 240 = 460800 bytes.
      return wh + 2 * (width / 2) * uint64_t{height / 2};
    case kFormatGrey:
      return wh;
    case kFormatBgr24:
    case kFormatPlanar444:
      return 3 * wh;
    default:
      // The packed 4:2:2 formats, RGB555 and planar 4:2:2 all take 2 bytes per pixel.
      return 2 * wh;
  }
}

uint64_t EncodeCapacity(uint32_t format, uint32_t width, uint32_t height) {
  // Example: grey 13x13 pads to 16x16, which is 4 blocks, so the capacity is kMaxHeaderBytes + 4 x
  // 415 + 5.
  const uint64_t area = PaddedDimension(format, width) * PaddedDimension(format, height);
  uint64_t blocks;
  switch (format) {
    case kFormatGrey:
      blocks = area / 64;
      break;
    case kFormatPlanar444:
      blocks = area / 64 * 3;
      break;
    case kFormatUYVY:
    case kFormatYUY2:
    case kFormatPlanar422:
      blocks = area / 256 * 8;
      break;
    default:
      blocks = area / 256 * 6;
      break;
  }
  // Every byte of the scan may be FF and take a stuffed 00; then the partial last byte, EOI and the
  // byte kept at 0 behind the stream.
  return kMaxHeaderBytes + blocks * (kMaxBlockBits * 2 / 8) + 2 + 2 + 1;
}

int32_t CheckEncodeArguments(uint32_t format, uint32_t width, uint32_t height, int32_t qualityIndex) {
  if (!HasLayout(format)) {
    std::fputs("InPut format is not supported\n", stdout);
    return -1;
  }
  if (qualityIndex < 0 || qualityIndex >= kQualityCount) return -1;
  // A JPEG frame header stores each dimension in 16 bits.
  if (width == 0 || height == 0 || width > 65535 || height > 65535) return -1;
  // Halved chroma needs even widths, and I420/YV12 also need even heights.
  if ((format == kFormatI420 || format == kFormatYV12 || format == kFormatPlanar422) && width % 2 != 0) return -1;
  if ((format == kFormatI420 || format == kFormatYV12) && height % 2 != 0) return -1;
  return 0;
}

int64_t EncodeJpegBounded(uint32_t format, uint8_t* out, size_t capacity, uint8_t* in, uint32_t width, uint32_t height,
                          int32_t qualityIndex) {
  if (CheckEncodeArguments(format, width, height, qualityIndex) != 0) return -1;
  // Allocation failure gives -1 here instead of throwing.
  std::unique_ptr<JPEGEncoderState> state(new (std::nothrow) JPEGEncoderState);
  if (!state) return -1;
  JPEGEncoderState& s = *state;
  s.unpaddedWidth = width;
  s.unpaddedHeight = height;
  const uint64_t a = PaddedDimension(format, width), b = PaddedDimension(format, height);

  // The scan pads the picture's edges as it reads them, and turns RGB555 and BGR24 input top-down in
  // place (the caller's buffer stays so).
  s.input = in;
  s.format = format;
  SetFrame(s);
  // The padded dimensions are at most 65536, so they fit in 32 bits.
  s.width = static_cast<uint32_t>(a);
  s.height = static_cast<uint32_t>(b);
  SetQuantisation(s, QualityTable(qualityIndex, 0), QualityTable(qualityIndex, 1));

  // Every write goes through this bound, and overflowing it sets writer.full instead of writing
  // past capacity.
  ResetBitWriter(s.writer, out, capacity);
  WriteHeaders(s);
  if (!EncodeScan(s)) return -1;
  static const uint8_t kEoi[2] = {0xFF, 0xD9};
  PutBytes(s.writer, kEoi, 2);
  // Overflow is checked only once, after EOI, because the writer stops writing once it is full.
  if (s.writer.full) return -1;
  return static_cast<int64_t>(s.writer.pos);
}

}  // namespace norvex::jpegenc

extern "C" int32_t NORVEX_API JPEG_Encode(uint32_t format, uint8_t* out, uint8_t* in, uint32_t width, uint32_t height,
                                          int32_t qualityIndex) {
  using namespace norvex::jpegenc;
  if (CheckEncodeArguments(format, width, height, qualityIndex) != 0) return -1;
  // The caller's out must hold this many bytes, since the bound is computed here rather than
  // passed in.
  const uint64_t capacity = EncodeCapacity(format, width, height);
  // With a 32-bit size_t, large pictures exceed SIZE_MAX (65535² / 64 x 3 x 415 is about 2.5e11)
  // and are refused.
  if (capacity > SIZE_MAX) return -1;
  const int64_t n = EncodeJpegBounded(format, out, static_cast<size_t>(capacity), in, width, height, qualityIndex);
  // A length that int32 cannot hold is returned as -1.
  return n > INT32_MAX ? -1 : static_cast<int32_t>(n);
}
