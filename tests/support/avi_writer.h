// Test-only writer of AVI files: RIFF 'AVI ' with hdrl (avih, one strl per stream) and movi, any
// FourCC and format bytes, and the variations a reader must take or survive: 'rec ' lists, an idx1 or
// none, 'AVIX' extensions, odd sample sizes (word padding), oversized chunk sizes, truncation.
//
//   avitest::Stream video = avitest::VideoStream(avitest::BitmapFormat(320, 240, 24, 0), frames);
//   std::vector<uint8_t> file = avitest::WriteAvi({video});
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace avitest {

struct Stream {
  DWORD type = streamtypeVIDEO;
  DWORD handler = 0;
  uint32_t scale = 1, rate = 15;
  int64_t length = -1;          // strh dwLength; -1: the number of samples
  std::vector<uint8_t> format;  // strf as it stands
  bool hasFormat = true;
  char suffix[3] = "dc";  // chunk ids NN + suffix
  std::vector<std::vector<uint8_t>> samples;
};

struct Options {
  bool idx1 = false;
  int recGroup = 0;            // samples of one round per 'rec ' list (0: none)
  int avixAfter = -1;          // rounds in the first RIFF, the rest in an 'AVIX' RIFF (-1: all)
  size_t truncateAt = 0;       // keep only this many bytes (0: all)
  uint32_t riffSizeExtra = 0;  // added to the RIFF size (a size past the end of the file)
  int oversizedSample = -1;    // this sample's chunk declares 1 GiB
};

// A BITMAPINFOHEADER of the size, depth and compression (FourCC or BI_RGB), as the format bytes.
std::vector<uint8_t> BitmapFormat(int32_t width, int32_t height, uint16_t bitCount, DWORD compression);
std::vector<uint8_t> FormatBytes(const BITMAPINFOHEADER& header);

Stream VideoStream(std::vector<uint8_t> format, std::vector<std::vector<uint8_t>> samples, uint32_t rate = 15);

// The file: samples interleaved round by round (sample i of every stream, in stream order).
std::vector<uint8_t> WriteAvi(const std::vector<Stream>& streams, const Options& options = {});

std::string TempAviPath(const std::string& name);  // a fresh path in a temporary folder
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace avitest
