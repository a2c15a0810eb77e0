// The camera frame decoder's internal entries: the sized decode call and DecodeFrame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/norvex.h"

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

constexpr uint32_t kFourCCI420 = 0x30323449;  // "I420"
constexpr uint32_t kFourCCYUY2 = 0x32595559;  // "YUY2"

constexpr size_t kFrameSizeUnknown = SIZE_MAX;

// Decodes one frame of frameSize bytes (kFrameSizeUnknown: trust payloadLength): the payload ends at
// min(14 + payloadLength, frameSize), and a frame shorter than its header is not decoded (11).
// Returns DecodeFrame's result.
int32_t QJPGDecodeSized(QJPGDecoder* decoder, const uint8_t* frame, size_t frameSize, uint8_t* output,
                        const QJPGDecodeParams* params);

// Runs the frame mode's pipeline (results: QJPGResult, or in mode 8 the JPEG decoder's numbers) on payload (info->payloadLength bytes) into output.
int32_t DecodeFrame(QJPGDecoder* decoder, const uint8_t* payload, uint8_t* output, const FrameInfo* info);

}  // namespace norvex
