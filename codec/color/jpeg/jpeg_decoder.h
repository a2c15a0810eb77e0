// The library's baseline JPEG decoder: the probe, the file decoder and the bounded memory decoder
// behind MJpgDecode_Internal. One JPEG decode at a time in the process (the input is shared).
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/color/jpeg/jpeg_input.h"
#include "platform/win32.h"

namespace norvex {

// Output of the memory decoder (the file decoder uses 0 and raw).
enum JpgOutputMode : int32_t {
  kJpgOutBGR24 = 0,  // bottom-up bitmap, 3 W H bytes
  kJpgOutI420 = 1,   // 3 W H / 2
  kJpgOutYuy2 = 2,   // 2 W H
  kJpgOutRaw = 3,    // the planes as decoded: 3 W H / 2, 2 W H, 3 W H or W H by kind
};

// What the finish delivered: W (width rounded up to a multiple of 4), H (height rounded up to even)
// and the JpgSamplingKind (0 4:2:0, 1 4:2:2, 2 4:4:4, 3 grey).
struct JpgPicture {
  int32_t width, height, kind;
  uint32_t plainBlocks;  // blocks the fast reader handed back to the plain one
};

// Bytes a memory decode writes for a picture of the kind at W x H; 0 for modes that write nothing.
uint64_t JpgOutputSize(int32_t kind, int32_t mode, uint64_t width, uint64_t height);

enum class JpgReader {
  kFast,   // fills the bit buffer ahead of need
  kPlain,  // a byte at a time; the reference the fast reader is tested against
};

// Decodes the picture in src[0..srcLen) into dst, which holds dstCapacity bytes, with the Huffman
// tables its DHT segments define and the standard tables for any it does not. A picture whose output
// would not fit is refused with kJpgOutputTooSmall (14) before anything is written (checked when its
// frame header is read). Other results as MJpgDecode_Internal: 0, 1-8, 10-12, 999. picture (may be
// null) gets the size, also when the picture is refused with 14.
int32_t DecodeJpgMemory(uint8_t* dst, size_t dstCapacity, const uint8_t* src, int32_t srcLen, int32_t mode,
                        JpgPicture* picture = nullptr, JpgReader reader = JpgReader::kFast);

// Decodes a file with its own Huffman tables: mode 0 a BGR24 bitmap and a full 24-bit header, any
// other mode the raw planes and only biWidth, biHeight and biCompression (the kind). Refuses with 14 a
// picture whose output exceeds outCapacity, writing nothing.
int32_t DecodeJpgFile(const char* path, BITMAPINFOHEADER* header, uint8_t* out, size_t outCapacity, int32_t mode,
                      JpgReader reader = JpgReader::kFast);

// bufW * bufH * 3 of the file's first frame header, 0 when RSTn or EOI comes first, or a kJpg... result.
int32_t GetJpgFileBufferSize(const char* path);

}  // namespace norvex
