// The marker segments that the encoder and the camera-frame wrapper write in front of a scan.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex::jpegenc {

// Longest run of segments: SOI, APP0, DQT, SOF0 of three components, DHT of two sets, SOS.
constexpr size_t kMaxHeaderBytes = 607;

struct SegmentComponent {
  uint8_t samplingHV;  // H x 16 + V
  uint8_t quantTable;
  uint8_t huffmanTables;  // DC x 16 + AC
};

// Writes SOI, APP0, DQT (two tables, zig-zag order), SOF0, DHT (DC 0 and AC 0, then DC 1 and AC 1
// when twoSets) and SOS into out (kMaxHeaderBytes at least); returns the bytes written.
size_t WriteHeaderSegments(uint8_t* out, const uint8_t luminanceZigzag[64], const uint8_t chrominanceZigzag[64],
                           uint32_t height, uint32_t width, const SegmentComponent* components, int count,
                           bool twoSets);

}  // namespace norvex::jpegenc
