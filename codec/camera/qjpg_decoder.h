// The camera frame decoder's record: one per open stream, from QJPGOpen to QJPGClose.
#pragma once

#include <cstdint>

namespace norvex {

struct QJPGDecoder {
  // Set at open.
  uint8_t* bufferA;  // block decoder output
  uint8_t* bufferB;  // the pipeline's second buffer (and the mode 6 DC thumbnail)
  uint32_t bufferSize;
  uint32_t outputWidth, outputHeight;  // w, h
  uint32_t decodeWidth, decodeHeight;  // W, H
  uint32_t reducedFrames;              // ReducedFrames given without DoubleSize
  uint32_t modeInFrame;
  uint32_t frameMode, quantSet;
  uint32_t toneLevel;  // the level toneLut was built for; 0 at open
  uint8_t toneLut[256];
  const uint8_t* sampleClamp;  // SampleClamp at index 0
  const int32_t* detailClamp;  // DetailClamp at index 0

  // Set by every frame.
  uint32_t outputFormat;  // 0, "I420" or "YUY2"
  uint32_t frameFlags;
  uint32_t highQuality, colorEnhance, mirror, rotate180, chromaTables;
  uint32_t autoLevelThreshold;
  uint32_t payloadLength;
  uint32_t decodePixels;  // W x H

  // Bit reader and block decoding state.

  // Post-processing working storage.
};

}  // namespace norvex
