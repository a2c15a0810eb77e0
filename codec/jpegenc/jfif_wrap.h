// Wrapping a camera frame of mode 6, quantisation set 3 into a JFIF file.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace norvex::jpegenc {

constexpr uint32_t kWrapHeaderOneSet = 399;   // Cb and Cr coded with the luminance tables
constexpr uint32_t kWrapHeaderTwoSets = 607;  // Cb and Cr coded with the chrominance tables

// Size of the file for the stream format and frame (header and payload), or 0 when it cannot be wrapped.
uint32_t WrappedJpegSize(const BITMAPINFOHEADER* streamFormat, const uint8_t* frame);

}  // namespace norvex::jpegenc
