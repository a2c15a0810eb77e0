// Public C interface of the Norvex codec library: every exported routine, under its published name.
#pragma once

#include <cstdint>

#include "platform/win32.h"

#ifdef __cplusplus
namespace norvex {
struct QJPGDecoder;
}
typedef norvex::QJPGDecoder QJPGDecoder;
#endif

// Per-frame request of QJPGDecode: words 2-5 are read only when their flag bit is set, so a caller
// with no overrides may pass the first two words alone.
struct QJPGDecodeParams {
  uint32_t outputFormat;  // 0 BGR24 bottom-up, "I420", "YUY2" (frame modes 6-8)
  uint32_t flags;         // QJPGDecodeFlags
  uint32_t autoLevelThreshold;
  uint32_t colorEnhance;
  uint32_t toneLevel;
  uint32_t coringGain;
};
static_assert(sizeof(QJPGDecodeParams) == 24);
static_assert(offsetof(QJPGDecodeParams, toneLevel) == 16);

enum QJPGDecodeFlags : uint32_t {
  kQJPGHighQuality = 0x1,
  kQJPGUseAutoLevelThreshold = 0x2,
  kQJPGUseColorEnhance = 0x4,
  kQJPGUseToneLevel = 0x8,
  kQJPGUseCoringGain = 0x10,
};

#ifdef __cplusplus
extern "C" {
#endif

// YUV and RGB frame copies: YUY2 output of 2·W·H bytes, BGR24 output of 3·W·H bytes (bottom-up rows).
void NORVEX_API DDCopy_YV12toYUY2(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_I420toYUY2(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_UYVYtoYUY2(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_YV12toRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_I420toRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_UYVYtoRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_YUY2toRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);

// Two-times zooms (W x H in, 2W x 2H out, memory row order kept).
void NORVEX_API ZOOM2X(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void NORVEX_API ZOOM2XHPFYV12(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void NORVEX_API ZOOM2XHPHYV12(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void NORVEX_API rgbx2_24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void NORVEX_API rgbx2_16(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// Video decompressor driver entry of the video compression manager.
LRESULT NORVEX_API DriverProc(DWORD_PTR dwDriverId, HDRVR hDriver, UINT uMsg, LPARAM lParam1, LPARAM lParam2);

// Camera frame decoder: one decoder per stream of QJPG frames described by streamFormat.
QJPGDecoder* NORVEX_API QJPGOpen(const BITMAPINFOHEADER* streamFormat);
// Decodes one frame (14-byte header and payload) into output; 1 when decoded, 0 otherwise.
BOOL NORVEX_API QJPGDecode(QJPGDecoder* decoder, const uint8_t* frame, uint8_t* output,
                           const QJPGDecodeParams* params);
void NORVEX_API QJPGClose(QJPGDecoder* decoder);

#ifdef __cplusplus
}
#endif
