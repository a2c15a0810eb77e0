// The video decompressor driver behind DriverProc: one CodecInstance per open, the format rules and
// the begin / decompress / end cycle over the camera frame decoder.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace norvex {

struct QJPGDecoder;

// One open of the driver; its address is the driver id the manager hands back with every message.
struct CodecInstance {
  uint32_t state;        // 0 idle, 1 begun
  uint32_t reserved;     // carried in and out by the state record only
  QJPGDecoder* decoder;  // meaningful while state is 1
};

constexpr LRESULT kStateRecordSize = 12;

// Bytes of a picture of this header with unpadded rows, in 64 bits.
int64_t DibImageSize(const BITMAPINFOHEADER& header);

LRESULT DecompressQuery(CodecInstance* instance, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out);
LRESULT DecompressGetFormat(CodecInstance* instance, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out);
LRESULT DecompressBegin(CodecInstance* instance, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out);
LRESULT Decompress(CodecInstance* instance, const ICDECOMPRESS* icd);
LRESULT DecompressEnd(CodecInstance* instance);
LRESULT GetState(const CodecInstance* instance, void* buffer, uintptr_t size);
LRESULT SetState(CodecInstance* instance, const void* buffer, uintptr_t size);
LRESULT GetInfo(ICINFO* info, uintptr_t size);

}  // namespace norvex
