// The four frame readers of the AVI frame extraction. Each opens the file and its first video stream
// anew, reads the stream format into bmih, and on success writes one bottom-up BGR24 picture of
// w x h x 3 bytes into pixels, rewrites bmih to describe it (the H.263 reader keeps biSize) and returns
// true. On failure pixels is untouched and bmih holds the stream format.
#pragma once

#include "platform/win32.h"

namespace norvex {

bool ReadQjpgFrame(const char* path, BITMAPINFOHEADER* bmih, uint8_t* pixels);
bool ReadMjpgFrame(const char* path, BITMAPINFOHEADER* bmih, uint8_t* pixels);
bool ReadUncompressedFrame(const char* path, BITMAPINFOHEADER* bmih, uint8_t* pixels);
bool ReadH263Frame(const char* path, BITMAPINFOHEADER* bmih, uint8_t* pixels);

}  // namespace norvex
