// DecodeFrame: one camera frame through its mode's pipeline, and the settings it is given.
#pragma once

#include <cstdint>

namespace norvex {

struct QJPGDecoder;

// The settings QJPGDecode resolves for one frame.
struct FrameInfo {
  uint32_t outputFormat;
  uint32_t flags;  // FrameInfoFlags
  uint32_t coringGain;
  uint32_t toneLevel;
  uint32_t autoLevelThreshold;
  uint32_t payloadLength;
  uint32_t decodeWidth, decodeHeight;
  uint32_t outputWidth, outputHeight;
  uint32_t frameMode;
  uint32_t quantSet;
  uint32_t chromaTables;  // the header's flag value 0x20, or 0
};

enum FrameInfoFlags : uint32_t {
  kInfoHighQuality = 0x1,
  kInfoAlwaysSet = 0x2,
  kInfoColorEnhance = 0x8,
  kInfoMirror = 0x10,
  kInfoRotate180 = 0x20,
};

// Runs the frame mode's pipeline (results: QJPGResult, or in mode 8 the JPEG decoder's numbers) on payload
// (info->payloadLength bytes) into output.
int32_t DecodeFrame(QJPGDecoder* decoder, const uint8_t* payload, uint8_t* output, const FrameInfo* info);

}  // namespace norvex
