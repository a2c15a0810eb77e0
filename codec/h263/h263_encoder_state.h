// The H.263 encoder's state: geometry, frames, macroblock records, bit writer and counters.
#pragma once

#include <cstdint>

#include "codec/h263/h263_tables.h"

namespace norvex::h263 {

constexpr int kMaxMbRows = 30;
constexpr int kMaxMbColumns = 40;
constexpr int32_t kOutputCapacity = 65536;
constexpr int kMaxCodesPerMacroblock = 6 * 64;

// One frame: Y (W x H), Cb at W x H, Cr at 5WH/4, in one allocation with 32 spare bytes.
struct FramePlanes {
  uint8_t* y;
  uint8_t* cr;
  uint8_t* cb;
  uint8_t* base;
  uint8_t* cr2;
  uint8_t* cb2;
  intptr_t spare;
};

// Vector of one macroblock (sub-record 0) or of one of its blocks (1..4, unused here).
struct MotionRecord {
  int32_t mvX, mvY;      // whole pels
  int32_t halfX, halfY;  // -1, 0, +1
  int32_t predX, predY;  // half-pel units, the last computed predictor
  int32_t sad;
  int32_t type;  // kMbInter or kMbIntra
};
struct MacroblockInfo {
  MotionRecord sub[5];
};

struct BitWriter {
  uint8_t* out;
  int32_t capacity;
  int64_t totalBits;
  int64_t pictureBits;
  int32_t byteIndex;
  int32_t freeBits;  // 8..1 in the current byte
  int32_t overflow;  // set when a bit fell past the capacity
};

struct H263EncoderState {
  int32_t advancedPrediction, unrestrictedMv;
  int32_t tr, ptype, pquant;
  int32_t mbRowCurrent, quant;
  int32_t refresh[kMaxMbRows][kMaxMbColumns];
  int32_t mbRows, mbColumns, width, height, chromaWidth, chromaHeight, lumaStride, chromaStride;
  int32_t picturesCoded, reconIndex;
  FramePlanes frames[4];  // input 0, input 1, reconstruction 0, reconstruction 1
  FramePlanes* currentInput;
  FramePlanes* currentRecon;
  FramePlanes* reference;
  int32_t lumaOffset[kMaxMbRows][kMaxMbColumns + 2];
  int32_t chromaOffset[kMaxMbRows][kMaxMbColumns + 2];
  int32_t mbX, mbY, searchRange, skipThreshold;
  MacroblockInfo mb[kMaxMbRows][kMaxMbColumns];
  BitWriter writer;
  int32_t callerWidth, callerHeight;
  uint32_t compression;
  int32_t paddedHeight, padRows, pictureBytesY, padBytesY;
  // Which input frame the next picture goes to, and the counter TR is taken from.
  int32_t inputToggle, trCounter;
  // Set when a picture did not fit: the next one is coded as I.
  int32_t forceIntra;
  // Per-macroblock code list.
  VlcCode codes[kMaxCodesPerMacroblock];
  int32_t codeCount;
};

inline MotionRecord& CurrentRecord(H263EncoderState& s) { return s.mb[s.mbY][s.mbX].sub[0]; }

}  // namespace norvex::h263
