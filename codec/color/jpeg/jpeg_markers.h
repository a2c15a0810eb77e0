// Segment handlers of the JPEG marker loop. Each is called right after its marker code and reads its
// segment as raw bytes (only entropy-coded data is unstuffed).
#pragma once

#include <cstdint>

#include "codec/color/jpeg/jpeg_input.h"

namespace norvex {

// SOF0: reads and checks the frame and works out its MCU grid and kind. 2, 5, 10 (too large to
// address), 12, or a read error. The planes are allocated by JpgAllocatePlanes.
int32_t ParseJpgFrameHeader(JpgDecodeState* state);

// Allocates the plane buffer of the parsed frame (not cleared: Finish clears what no scan stored) and
// points the planes into it; 0 or 10.
// reduce: I420 output through the fast scan, which then reduces the chroma of 4:2:2 and 4:4:4
// pictures as it goes (see JpgDecodeState::reducedChroma).
int32_t JpgAllocatePlanes(JpgDecodeState* state, bool reduce);

// DHT (file decoder): reads tables until a marker follows; 13 (its code is next), 12, 99 or 999.
int32_t ParseJpgHuffmanTables(JpgDecodeState* state);

// DQT: 0, 1 (16-bit table), 12 (table id above 3), or a read error.
int32_t ParseJpgQuantTables(JpgDecodeState* state);

// DRI: 0, 11 (length not 4), or a read error.
int32_t ParseJpgRestartInterval(JpgDecodeState* state);

// Passes over a segment by its length.
int32_t SkipJpgSegment(JpgDecodeState* state);

// Bytes of the plane buffer for a kind at bufW x bufH (0 for an unknown kind).
uint64_t JpgPlaneBufferSize(int32_t kind, uint64_t bufW, uint64_t bufH);

}  // namespace norvex
