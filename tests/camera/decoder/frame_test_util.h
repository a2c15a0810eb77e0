// Helpers of the frame decoder tests: a decoder per stream, decoding into canary-filled buffers, and
// picture comparisons.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/camera/decoder/frame_exports.h"
#include "codec/norvex.h"
#include "tests/support/qjpg_writer.h"

namespace qjpgtest {

constexpr uint8_t kCanary = 0xA5;
constexpr uint32_t kI420 = 0x30323449;
constexpr uint32_t kYUY2 = 0x32595559;

inline size_t OutputSize(uint32_t format, int w, int h) {
  const size_t n = static_cast<size_t>(w) * h;
  return format == kI420 ? n * 3 / 2 : format == kYUY2 ? 2 * n : 3 * n;
}

// One open stream and what its last frame gave.
struct Stream {
  explicit Stream(const BITMAPINFOHEADER& f) : format(f), decoder(QJPGOpen(&f)) {}
  Stream(int w, int h, uint32_t openFlags, uint32_t mode, uint32_t set)
      : Stream(MakeStreamFormat(w, h, openFlags, mode, set)) {}
  ~Stream() { QJPGClose(decoder); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Decodes a frame held at exactly its size into a canary-filled output of outBytes (0: the size the
  // output format asks for at the stream's size). Returns DecodeFrame's result.
  int Decode(const std::vector<uint8_t>& frame, uint32_t outputFormat = 0, uint32_t flags = 0, size_t outBytes = 0) {
    QJPGDecodeParams params{outputFormat, flags, 0, 0, 0, 0};
    return DecodeWith(frame, params, outBytes);
  }
  int DecodeWith(const std::vector<uint8_t>& frame, const QJPGDecodeParams& params, size_t outBytes = 0) {
    const ExactBuffer exact = ExactCopy(frame);
    out.assign(outBytes ? outBytes : OutputSize(params.outputFormat, format.biWidth, format.biHeight), kCanary);
    return norvex::QJPGDecodeSized(decoder, exact.get(), exact.size, out.data(), &params);
  }
  bool Untouched() const {
    for (uint8_t b : out) {
      if (b != kCanary) return false;
    }
    return true;
  }

  BITMAPINFOHEADER format;
  QJPGDecoder* decoder;
  std::vector<uint8_t> out;
};

// A frame of the planes with the payload options, its header flags carrying mode and set.
inline std::vector<uint8_t> FrameOf(const FramePlanes& planes, const PayloadOptions& options, uint32_t extraFlags = 0,
                                    uint16_t toneLevel = 0, uint16_t autoLevelThreshold = 0) {
  const uint32_t chroma = options.chromaTables ? 0x20 : 0;
  return MakeFrame(EncodePayload(planes, options), FrameFlags(planes.mode, options.quantSet, extraFlags | chroma),
                   toneLevel, 0, autoLevelThreshold);
}

// Rows of a picture in reverse order (bottom-up <-> top-down).
inline std::vector<uint8_t> Flipped(const std::vector<uint8_t>& p, int rowBytes) {
  std::vector<uint8_t> f(p.size());
  const size_t rows = p.size() / rowBytes;
  for (size_t r = 0; r < rows; ++r) std::memcpy(&f[r * rowBytes], &p[(rows - 1 - r) * rowBytes], rowBytes);
  return f;
}

// BGR (bottom-up) to RGB (top-down).
inline std::vector<uint8_t> BottomUpBgrToRgb(const std::vector<uint8_t>& bgr, int w, int h) {
  std::vector<uint8_t> rgb = Flipped(std::vector<uint8_t>(bgr.begin(), bgr.begin() + size_t(3) * w * h), 3 * w);
  for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  return rgb;
}

struct Difference {
  int max = 0;
  double mean = 0, psnr = 0;
};
inline Difference Compare(const uint8_t* a, const uint8_t* b, size_t n) {
  Difference d;
  double sum = 0, sq = 0;
  for (size_t i = 0; i < n; ++i) {
    const int e = std::abs(int(a[i]) - int(b[i]));
    d.max = std::max(d.max, e);
    sum += e;
    sq += double(e) * e;
  }
  d.mean = sum / n;
  d.psnr = sq == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / sq);
  return d;
}
inline Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  return Compare(a.data(), b.data(), std::min(a.size(), b.size()));
}

// libjpeg's RGB of a JPEG file: JDCT_ISLOW, box upsampling. Empty on failure.
std::vector<uint8_t> LibjpegRgb(const std::vector<uint8_t>& jpeg, int* width = nullptr, int* height = nullptr);

}  // namespace qjpgtest
