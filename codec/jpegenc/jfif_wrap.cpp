// GetJPEGImageSize and MakeJPEGImage: the marker segments that a camera frame of mode 6 leaves out,
// written in front of its entropy-coded data.
#include "codec/jpegenc/jfif_wrap.h"

#include <cstring>

#include "codec/camera/frame/qjpg_format.h"
#include "codec/core/jpeg_tables.h"
#include "codec/jpegenc/jfif_segments.h"
#include "codec/norvex.h"

namespace norvex::jpegenc {

namespace {
constexpr uint32_t kWrapMode = 6, kWrapQuantSet = 3;
}

uint32_t WrappedJpegSize(const BITMAPINFOHEADER* streamFormat, const uint8_t* frame) {
  // The open flags travel in biXPelsPerMeter.
  const uint32_t openFlags = static_cast<uint32_t>(streamFormat->biXPelsPerMeter);
  if (openFlags & NoJfifWrap) return 0;
  // Frames of these streams carry another size than the stream format's.
  if (openFlags & (DoubleSize | ReducedFrames)) return 0;
  const LONG w = streamFormat->biWidth, h = streamFormat->biHeight;
  // Dimensions must fit the 16-bit SOF0 fields and cover whole MCUs: the 2x1 luminance sampling
  // used below makes each MCU 16 wide and 8 high.
  if (w < 1 || w > 65535 || h < 1 || h > 65535 || w % 16 != 0 || h % 8 != 0) return 0;
  const QJPGFrameHeader header = ReadQJPGFrameHeader(frame);
  // With ModeInFrame, the mode and quantisation set come from the frame's own flags; otherwise
  // they come from biYPelsPerMeter, whose low byte holds the mode.
  if (openFlags & ModeInFrame) {
    if ((header.flags & kFrameModeMask) != (kWrapMode << 7) ||
        (header.flags & kFrameQuantSetMask) != (kWrapQuantSet << 11))
      return 0;
  } else {
    const uint32_t y = static_cast<uint32_t>(streamFormat->biYPelsPerMeter);
    if (StreamQuantSet(streamFormat->biYPelsPerMeter) != kWrapQuantSet || (y & 0xFF) != kWrapMode) return 0;
  }
  const uint32_t headerBytes = (header.flags & kFrameChromaTables) ? kWrapHeaderTwoSets : kWrapHeaderOneSet;
  // Guards the sum below against wrapping: a payload within headerBytes of UINT32_MAX gives 0, not
  // a small size.
  if (header.payloadLength > UINT32_MAX - headerBytes) return 0;
  return header.payloadLength + headerBytes;
}

}  // namespace norvex::jpegenc

// 0 means the frame cannot be wrapped; otherwise MakeJPEGImage needs an output buffer of this many
// bytes.
extern "C" uint32_t NORVEX_API GetJPEGImageSize(const BITMAPINFOHEADER* streamFormat, const uint8_t* frame) {
  return norvex::jpegenc::WrappedJpegSize(streamFormat, frame);
}

extern "C" void NORVEX_API MakeJPEGImage(const BITMAPINFOHEADER* streamFormat, const uint8_t* frame, uint8_t* out) {
  using namespace norvex;
  using namespace norvex::jpegenc;
  // Leaves out untouched when the frame does not qualify.
  if (WrappedJpegSize(streamFormat, frame) == 0) return;
  const QJPGFrameHeader header = ReadQJPGFrameHeader(frame);
  const bool twoSets = (header.flags & kFrameChromaTables) != 0;
  uint8_t zigzag[2][64];
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 64; ++k) zigzag[t][k] = QuantSetBytes[kWrapQuantSet][t][ZigzagOrder[k]];
  // Chrominance uses Huffman set 1 only when the frame flags its own chroma tables, matching the
  // DHT written for twoSets; otherwise every component shares set 0.
  const uint8_t chromaTables = twoSets ? 0x11 : 0x00;
  const SegmentComponent components[3] = {{0x21, 0, 0x00}, {0x11, 1, chromaTables}, {0x11, 1, chromaTables}};
  const size_t n = WriteHeaderSegments(out, zigzag[0], zigzag[1], static_cast<uint32_t>(streamFormat->biHeight),
                                       static_cast<uint32_t>(streamFormat->biWidth), components, 3, twoSets);
  // The entropy-coded data follows the frame header and is placed right after the segments.
  std::memcpy(out + n, frame + kQJPGFrameHeaderSize, header.payloadLength);
}
