// Test-only writer of the camera's still-image segment streams, built on the frame writer's block
// coder: each segment is FF, fill FFs, its code, height and width (big-endian) and the entropy-coded
// blocks of its planes (Annex K luminance tables for every component, quantised with the double
// factors of the segment's set, padded to a byte with 1-bits); FF D9 closes the stream by default.
//
// Typical use:
//   stilltest::Segment s{.code = 0xD3, .planes = qjpgtest::PlanesFromRgb(5, rgb.data(), 64, 48)};
//   std::vector<uint8_t> stream = stilltest::WriteStream({s});
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/norvex.h"
#include "tests/support/qjpg_writer.h"

namespace stilltest {

// Planes by kind: mosaic cells (frame mode 0: Y1, Cb, Cr, Y2 of (w/2) x (h/2)), 4:2:0 (mode 5),
// 4:2:2 (mode 6), 4:4:4 (mode 7).
constexpr int kMosaic = 0, k420 = 5, k422 = 6, k444 = 7;

struct Segment {
  uint8_t code = 0xC1;
  qjpgtest::FramePlanes planes;
  std::vector<uint8_t> before;                    // bytes ahead of the segment's FF
  int fill = 0;                                   // further FF bytes before the code
  long heightField = -1, widthField = -1;         // -1: the planes' size
  qjpgtest::Fault fault = qjpgtest::Fault::None;  // the block faults of the frame writer
  long faultBlock = -1;
  long keepBytes = -1;    // entropy-coded bytes kept (-1: all)
  bool sizeOnly = false;  // the marker and size fields alone
};

// The quantisation set a code selects after a segment of set `previous` (digit 0: unchanged; C4: 2).
int QuantSetFor(uint8_t code, int previous);
// The entropy-coded blocks of planes quantised with the set, without an end marker.
std::vector<uint8_t> Entropy(const qjpgtest::FramePlanes& planes, int quantSet,
                             qjpgtest::Fault fault = qjpgtest::Fault::None, long faultBlock = -1);
std::vector<uint8_t> WriteStream(const std::vector<Segment>& segments, bool endMarker = true);

// Planes of a kind from an RGB picture (3 bytes a pixel, top-down); the mosaic takes its cells from
// the picture's 2x2 blocks as Y, Cb, Cr (JFIF) with the second luma from the bottom-right pixel.
qjpgtest::FramePlanes PlanesOf(int kind, const std::vector<uint8_t>& rgb, int width, int height);

// Caller records.
ConvertRequest Request(uint32_t type, uint32_t width, uint32_t height, uint32_t sourceLength = 0,
                       uint32_t sensorWord = 0);
ConvertParams Params(uint16_t colourOn = 1, uint16_t gammaLevel = 2048, uint32_t saturationEnable = 0,
                     uint32_t autoLevels = 0);

// libjpeg's raw planes of the same blocks: set 1 with its own (whole) factors, every other set as the
// dequantised coefficients under tables of ones.
qjpgtest::RawDecode PeerDecode(const qjpgtest::FramePlanes& planes, int quantSet);

}  // namespace stilltest
