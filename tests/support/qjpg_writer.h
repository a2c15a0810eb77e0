// Test-only writer of the camera's QJPG frames, and the JFIF wrapper that lets libjpeg decode the
// same payload. It has its own forward DCT, block coder and layouts, and takes the Huffman tables
// from libjpeg's defaults, so it shares no decoding code with the library.
//
// Typical use:
//   qjpgtest::FramePlanes planes = qjpgtest::PlanesFromRgb(6, rgb.data(), 320, 240);
//   std::vector<uint8_t> payload = qjpgtest::EncodePayload(planes, {.quantSet = 3});
//   std::vector<uint8_t> frame = qjpgtest::MakeFrame(payload, qjpgtest::FrameFlags(6, 3));
//   BITMAPINFOHEADER format = qjpgtest::MakeStreamFormat(320, 240, 0, 6, 3);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace qjpgtest {

// The component planes of a frame of mode 0-7, in coding order, at the decode size W x H:
//   0-3: Y1, Cb, Cr, Y2, each W/2 x H/2 (sample (x, y) is mosaic site (2x, 2y), (2x+1, 2y),
//        (2x, 2y+1), (2x+1, 2y+1) of cell (x, y));
//   4, 7: Y, Cb, Cr, each W x H;   5: Y W x H, Cb and Cr W/2 x H/2;   6: Y W x H, Cb and Cr W/2 x H.
struct FramePlanes {
  int mode = 0;
  int width = 0, height = 0;  // decode size
  int count = 0;
  int planeWidth[4] = {}, planeHeight[4] = {};
  std::vector<uint8_t> plane[4];
  uint8_t& at(int c, int x, int y) { return plane[c][static_cast<size_t>(y) * planeWidth[c] + x]; }
  uint8_t at(int c, int x, int y) const { return plane[c][static_cast<size_t>(y) * planeWidth[c] + x]; }
};

// Planes of the mode's sizes, every sample of component c set to fill[c] (128 when fill is null).
FramePlanes MakePlanes(int mode, int width, int height, const uint8_t* fill = nullptr);
// Modes 4-7 from an RGB picture (3 bytes a pixel, top-down) through the JFIF forward transform in
// double; chroma averaged 2x2 (mode 5) or 2x1 (mode 6), rounded.
FramePlanes PlanesFromRgb(int mode, const uint8_t* rgb, int width, int height);
// Modes 0-3 from target cell colours (R, G, B, second G per 2x2 cell, (W/2) x (H/2) cells, row
// order): the camera matrix inverted in double for Y1, Cb, Cr, and Y2 from the second-green row.
FramePlanes PlanesFromCells(int mode, const uint8_t* rgbg, int width, int height);
// A smooth test picture (RGB, 3 bytes a pixel) with ramps and a soft diagonal.
std::vector<uint8_t> SmoothRgb(int width, int height);

// The planes in the layout the block decoders write into their buffer (mosaic bytes, packed Y Cb Cr,
// I420, YUY2 or three planes), and back.
std::vector<uint8_t> LayoutPlanes(const FramePlanes& planes);
FramePlanes SplitLayout(int mode, const uint8_t* buffer, int width, int height);
size_t LayoutSize(int mode, int width, int height);

// Faults the coder can inject, for negative tests.
enum class Fault {
  None,
  DcOnlyAsZrl,    // DC-only blocks coded as DC, ZRL, EOB (forces the inverse DCT path)
  InvalidDcCode,  // nine 1-bits in place of a DC code
  RunPast63,      // a coefficient at 49, then symbol 0xF1 at k = 50
  ZrlAt49,        // three ZRL, a fourth at k = 49, no EOB
  Truncate,       // keep only faultByte bytes of the payload
  RemoveEnd,      // no FF D9
  InsertEnd,      // FF D9 inserted after faultByte bytes (moved past a stuffed pair)
  ZeroPadding,    // faultByte zero bytes before the closing FF D9
};

struct PayloadOptions {
  int quantSet = 1;           // 0..5
  bool byteTables = false;    // quantise with the byte factors (integer paths), else the doubles
  bool chromaTables = false;  // modes 5-7: Cb, Cr with the chrominance Huffman tables
  bool dequantised = false;   // code trunc(q x factor), the decoder's dequantised coefficients (for a
                              // JFIF wrap with tables of ones)
  Fault fault = Fault::None;
  long faultBlock = -1;  // block faults: block index in coding order (-1: every block that applies)
  size_t faultByte = 0;  // byte faults
};

// The entropy-coded payload of the planes, ending with FF D9 (unless a fault removes it).
std::vector<uint8_t> EncodePayload(const FramePlanes& planes, const PayloadOptions& options);
// Offset of the payload byte in which the last MCU's coded data starts (for truncation tests).
size_t LastMcuStart(const FramePlanes& planes, const PayloadOptions& options);

// Frame header flags: colorEnhance 0x1, mirror 0x8, rotate180 0x10, chromaTables 0x20 in `extra`.
uint32_t FrameFlags(int mode, int quantSet, uint32_t extra = 0);
// Header (payloadLength = payload size unless given) followed by the payload.
std::vector<uint8_t> MakeFrame(const std::vector<uint8_t>& payload, uint32_t flags, uint16_t toneLevel = 0,
                               uint16_t coringGain = 0, uint16_t autoLevelThreshold = 0, long payloadLength = -1);
// Stream format: output size, open flags (DoubleSize 1, NoJfifWrap 2, ModeInFrame 4, ReducedFrames 8),
// mode | set << 16, compression "QJPG".
BITMAPINFOHEADER MakeStreamFormat(int width, int height, uint32_t openFlags, uint32_t mode, uint32_t quantSet);
// The size the frames of such a stream carry.
void FrameSizeFor(int width, int height, uint32_t openFlags, int* frameWidth, int* frameHeight);

// A heap copy of exactly the bytes, so that a read past the end is caught by the sanitizers.
struct ExactBuffer {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  uint8_t* get() const { return data.get(); }
};
ExactBuffer ExactCopy(const std::vector<uint8_t>& bytes);

// Mode 0-7 payload wrapped as a baseline JFIF file (DQT of the set's byte tables, or of ones with
// unitTables; SOF0 and SOS of the mode's components, DHT of the Annex K tables).
std::vector<uint8_t> WrapAsJfif(const std::vector<uint8_t>& payload, int mode, int width, int height, int quantSet,
                                bool chromaTables, bool unitTables = false);

// libjpeg's raw planes of a wrapped payload (JDCT_ISLOW, raw_data_out), cropped to the mode's planes.
struct RawDecode {
  bool ok = false;
  int warnings = 0;
  std::string message;  // libjpeg's last message
  FramePlanes planes;
};
RawDecode DecodeJfifRaw(const std::vector<uint8_t>& jfif, int mode, int width, int height);

// A baseline JPEG of an RGB picture made with libjpeg (defaults, Annex K tables, no restarts): the
// payload of mode 8.
std::vector<uint8_t> EncodeBaselineJpeg(const uint8_t* rgb, int width, int height, int quality = 90);

}  // namespace qjpgtest
