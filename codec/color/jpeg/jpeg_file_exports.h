// Internal routines behind ConvertJpgToBitmap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace norvex {

// DecodeJpgFile in mode 0 into pixels (capacity bytes); 1 on success, else 0.
int32_t DecodeJpgFileToRgb(const char* path, BITMAPINFOHEADER* header, uint8_t* pixels, size_t capacity);

// Writes a .bmp file: file header, the info header with its colour table, the pixel bits. biHeight is
// made positive in the caller's header. 1 when every byte was written and the file closed, else 0
// (a partial file is removed).
int32_t WriteBitmapFile(BITMAPINFOHEADER* header, const uint8_t* pixels, const char* path);

}  // namespace norvex
