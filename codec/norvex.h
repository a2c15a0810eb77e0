// Public C interface of the Norvex codec library: every exported routine, under its published name.
#pragma once

#include "platform/win32.h"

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

#ifdef __cplusplus
}
#endif
