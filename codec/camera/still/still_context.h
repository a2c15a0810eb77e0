// The working record of one still-image conversion and the process-wide stream cursor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/frame/qjpg_entropy.h"

namespace norvex::still {

// Read position and end of the source stream: process-wide, so one still conversion runs at a time.
struct StreamCursor {
  const uint8_t* source;
  uint64_t position;  // offset from source; may pass end, bytes there read as 0
  uint64_t end;
};
extern StreamCursor Cursor;
void SetCursor(const uint8_t* source, uint64_t length);

// One component of a segment: its blocks in one MCU and its dequantisation table.
struct SegmentComponentState {
  uint8_t blocksAcross, blocksDown, quantIndex;
};

struct PipelineContext {
  const uint8_t* source;
  uint32_t width, height;
  uint32_t pixelCount;
  uint16_t colourOn;
  uint32_t saturationEnable;
  uint16_t gammaLevel;
  int16_t signedClampStore[768];  // index k = -384..383 at k + 384
  uint8_t sampleClampStore[768];  // index k = -256..511 at k + 256
  uint8_t gammaCurve[256];
  uint16_t bayerPhase;
  uint32_t autoLevels;
  uint64_t channelSums[3];  // B, G, R; 64 bits so that large pictures cannot wrap
  uint32_t lumaMean;
  uint32_t histograms[3][256];
  uint8_t channelTables[3][256];

  // Segment decoding.
  uint32_t bitBuffer;  // the bitCount low bits are unread, oldest highest
  int32_t bitCount;
  uint32_t quantSet;
  const double* quantTables[2];                   // natural order: 0 luminance, 1 chrominance
  HuffmanDecodeTable dcDecoder[2], acDecoder[2];  // only the first of each is built
  uint16_t dcMaxLength[2], acMaxLength[2];
  SegmentComponentState components[4];
  uint8_t* planes[4];
  uint8_t* workBuffer;
  int32_t dcPredictor[4];
  int32_t coefficients[64];
  uint32_t mcusAcross, mcuRows;

  uint32_t sensorWord;
  uint32_t sceneFlag, redOverBlue;
};

// The clamp tables addressed at index 0.
inline const uint8_t* SampleClamp(const PipelineContext* c) { return c->sampleClampStore + 256; }
inline const int16_t* SignedClamp(const PipelineContext* c) { return c->signedClampStore + 384; }

// A look-up in sampleClamp with the index first held to the table's range (same value as a clamp to
// 0..255); for indices that corrupt data can push outside the table.
inline uint8_t ClampSample(const PipelineContext* c, int64_t v) {
  return SampleClamp(c)[v < -256 ? -256 : v > 511 ? 511 : v];
}

// Fills sampleClamp and signedClamp.
void BuildClampTables(PipelineContext* c);

}  // namespace norvex::still
