// The camera's QJPG frame format: stream format conventions, the frame header and the
// dequantisation table sets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace norvex {

// QJPGOpenFlags: bits of the stream format's biXPelsPerMeter; other bits are ignored.
enum QJPGOpenFlags : uint32_t {
  DoubleSize = 1,     // frames carry a 2w x 2h mosaic
  NoJfifWrap = 2,     // ignored by the decoder; the JFIF wrapper refuses such streams
  ModeInFrame = 4,    // frame mode and quant set come from every frame header
  ReducedFrames = 8,  // frames carry trunc(10w/11) x trunc(5h/6); ignored with DoubleSize
};

// QJPGFrameMode: the coded picture layout.
enum QJPGFrameMode : uint32_t {
  kModeMosaic0 = 0,  // modes 0-3: Bayer mosaic cells (Y1, Cb, Cr, Y2); the number is the Bayer phase
  kModeMosaic1 = 1,
  kModeMosaic2 = 2,
  kModeMosaic3 = 3,
  kModePacked444 = 4,
  kMode420 = 5,
  kMode422 = 6,
  kModePlanar444 = 7,
  kModeJpeg = 8,  // the payload is a whole baseline JPEG
  kModeLast = 8,
};

// QuantTableSet: 0..5 select that table pair; larger values select set 0.
constexpr uint32_t kQuantSetCount = 6;
constexpr uint32_t QuantSetIndex(uint32_t quantSet) { return quantSet < kQuantSetCount ? quantSet : 0; }

// biYPelsPerMeter of a stream format: the mode in the low 16 bits, the quant set in the high 16.
constexpr uint32_t StreamFrameMode(LONG yPelsPerMeter) { return static_cast<uint32_t>(yPelsPerMeter) & 0xFFFF; }
constexpr uint32_t StreamQuantSet(LONG yPelsPerMeter) { return static_cast<uint32_t>(yPelsPerMeter) >> 16; }

// Flag bits of the frame header.
enum QJPGFrameFlag : uint32_t {
  kFrameColorEnhance = 0x1,
  kFrameMirror = 0x8,
  kFrameRotate180 = 0x10,
  kFrameChromaTables = 0x20,
  kFrameModeMask = 0x780,       // bits 7-10
  kFrameQuantSetMask = 0x7800,  // bits 11-14
};
constexpr uint32_t FrameFlagsMode(uint32_t flags) { return (flags & kFrameModeMask) >> 7; }
constexpr uint32_t FrameFlagsQuantSet(uint32_t flags) { return (flags & kFrameQuantSetMask) >> 11; }

// The 14-byte little-endian header in front of every frame's payload. Its natural size is 16, so it
// is never overlaid on frame bytes: ReadQJPGFrameHeader reads it field by field.
struct QJPGFrameHeader {
  uint32_t payloadLength;  // payload bytes after the header, the closing FF D9 included
  uint32_t flags;
  uint16_t toneLevel;
  uint16_t coringGain;
  uint16_t autoLevelThreshold;
};
constexpr size_t kQJPGFrameHeaderSize = 14;

QJPGFrameHeader ReadQJPGFrameHeader(const uint8_t frame[kQJPGFrameHeaderSize]);

// Dequantisation factors in natural order, [set][0 luminance, 1 chrominance][index 8 row + column].
// The doubles are the format's literals; the bytes are them rounded, except set 5 luminance [57] = 94.
extern const double QuantSetDouble[kQuantSetCount][2][64];
extern const uint8_t QuantSetBytes[kQuantSetCount][2][64];

// Decode size and work buffer size of a stream (output size w x h and its open flags). The sizes are
// computed in 64 bits so that absurd stream formats cannot wrap.
struct QJPGSizes {
  int64_t decodeWidth, decodeHeight;
  uint64_t bufferSize;  // bytes of each work buffer
  bool reducedFrames;   // ReducedFrames without DoubleSize
};
QJPGSizes ComputeQJPGSizes(LONG width, LONG height, uint32_t openFlags);

}  // namespace norvex
