// The camera frame decoder's record: one per open stream, from QJPGOpen to QJPGClose.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

// One component of the block decoder's layout: where its blocks go and how they are decoded.
struct QJPGBlockComponent {
  uint32_t blocksAcross, blocksDown;  // blocks of this component in one MCU
  uint32_t quantSelector;             // 0 luminance, 1 chrominance
  uint32_t tableId;                   // Huffman DC/AC table id (0 luminance, 1 chrominance)
  size_t step, rowStep;               // bytes between horizontal / vertical neighbours
  uint8_t* position;                  // top-left of the component's blocks in the current MCU
};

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

  // Bit reader over the payload. Positions are offsets from payload, so that running past the end
  // forms no pointer outside the frame; endPosition = payloadLength.
  const uint8_t* payload;
  size_t readPosition, endPosition;
  uint32_t bitBuffer;   // unread bits, right-aligned, masked to bitCount bits
  int32_t bitCount;     // at most 26
  uint32_t markerSeen;  // the data ended in a marker, whose two bytes are in bitBuffer

  // Block decoding state, rewritten by every block decoder at its start.
  QJPGBlockComponent components[4];
  int32_t predictor[4];      // DC predictor per component
  int32_t coefficients[64];  // the current block, natural order
  int32_t lastZigzag;        // highest zig-zag position DecodeAC stored in the block (0: none)
  uint32_t mcusPerRow, mcuRows;
  size_t thumbnailSize;  // bytes of the mode 6 DC thumbnail written into bufferB
  uint32_t plainBlocks;  // blocks of the last frame that the fast reader handed back to the plain one

  // Post-processing working storage.
  uint32_t levelCounts[3][256];   // per-channel level counts (the first also serves the YUY2 levels)
  uint64_t levelSums[3];          // per-channel sums of level x count
  uint8_t channelCurves[3][256];  // LB, LG, LR
};

}  // namespace norvex
