// Test pictures for the H.263 encoder and decoder: moving content in the three coded input layouts.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/h263/h263_decoder.h"
#include "codec/h263/h263_encoder.h"
#include "codec/norvex.h"

namespace norvex::h263::test {

enum class Layout { kBgr24, kI420, kYuy2 };

// Returns 0 for a value outside the three layouts.
inline DWORD CompressionOf(Layout l) {
  switch (l) {
    case Layout::kBgr24:
      return BI_RGB;
    case Layout::kI420:
      return MakeFourCC('I', '4', '2', '0');
    case Layout::kYuy2:
      return MakeFourCC('Y', 'U', 'Y', '2');
  }
  return 0;
}

// The height is positive and the bit count defaults to 24 whatever the compression, so callers
// pass another count only when they need it.
inline BITMAPINFOHEADER Header(int32_t w, int32_t h, DWORD compression, WORD bits = 24) {
  BITMAPINFOHEADER b{};
  b.biSize = sizeof(BITMAPINFOHEADER);
  b.biWidth = w;
  b.biHeight = h;
  b.biPlanes = 1;
  b.biBitCount = bits;
  b.biCompression = compression;
  return b;
}

// I420 planes of a picture of w x h: gradients, a few moving squares and some texture.
struct Planes {
  int32_t w, h;
  std::vector<uint8_t> y, u, v;
};

// Integer mixing that serves as repeatable noise: the same input always gives the same output, so
// the tests are deterministic.
inline uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  x ^= x >> 16;
  return x;
}

inline Planes MakePlanes(int32_t w, int32_t h, int32_t t, int32_t noise = 6) {
  Planes p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h), std::vector<uint8_t>(static_cast<size_t>(w) * h / 4),
           std::vector<uint8_t>(static_cast<size_t>(w) * h / 4)};
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      int32_t v = 40 + (c * 120) / w + (r * 60) / h;
      // Two squares moving by (3t, 2t) and (-2t, t) pixels.
      const int32_t ax = (w / 4 + 3 * t) % w, ay = (h / 4 + 2 * t) % h;
      if (c >= ax && c < ax + w / 5 && r >= ay && r < ay + h / 5) v = 220 - (c - ax);
      // The second modulo keeps bx non-negative once 2t passes w / 2.
      const int32_t bx = ((w / 2 - 2 * t) % w + w) % w, by = (h / 2 + t) % h;
      if (c >= bx && c < bx + w / 6 && r >= by && r < by + h / 6) v = 30 + ((c + r) & 16) * 4;
      // Adds 0..noise-1. Only the top needs clamping, since values start at 30 or more.
      if (noise) v += static_cast<int32_t>(Hash(static_cast<uint32_t>(r * 7919 + c * 31 + t)) % noise);
      p.y[static_cast<size_t>(r) * w + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
  // Chroma is half size in both directions and assumes even w and h; u stays in 96..159 and v in
  // 100..147.
  for (int32_t r = 0; r < h / 2; ++r) {
    for (int32_t c = 0; c < w / 2; ++c) {
      p.u[static_cast<size_t>(r) * (w / 2) + c] = static_cast<uint8_t>(128 + ((c + 2 * t) % 64) - 32);
      p.v[static_cast<size_t>(r) * (w / 2) + c] = static_cast<uint8_t>(100 + ((r + t) % 48));
    }
  }
  return p;
}

// The picture in the layout H263Compress reads.
inline std::vector<uint8_t> InLayout(const Planes& p, Layout l) {
  const int32_t w = p.w, h = p.h;
  std::vector<uint8_t> out;
  if (l == Layout::kI420) {
    out = p.y;
    out.insert(out.end(), p.u.begin(), p.u.end());
    out.insert(out.end(), p.v.begin(), p.v.end());
  } else if (l == Layout::kYuy2) {
    out.resize(static_cast<size_t>(w) * h * 2);
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; c += 2) {
        uint8_t* o = &out[(static_cast<size_t>(r) * w + c) * 2];
        // The two rows of a pair carry slightly different chroma, so the average is exercised.
        const size_t ci = static_cast<size_t>(r / 2) * (w / 2) + c / 2;
        o[0] = p.y[static_cast<size_t>(r) * w + c];
        // In each pair U comes after the first Y and V after the second; odd rows add 1 to U and 3
        // to V.
        o[1] = static_cast<uint8_t>(p.u[ci] + (r & 1));
        o[2] = p.y[static_cast<size_t>(r) * w + c + 1];
        o[3] = static_cast<uint8_t>(p.v[ci] + 3 * (r & 1));
      }
  } else {
    out.resize(static_cast<size_t>(w) * h * 3);
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; ++c) {
        const int32_t y = p.y[static_cast<size_t>(r) * w + c];
        const size_t ci = static_cast<size_t>(r / 2) * (w / 2) + c / 2;
        const int32_t u = p.u[ci] - 128, v = p.v[ci] - 128;
        auto clip = [](int32_t x) { return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x)); };
        // Rows are written bottom-up in blue, green, red order; 226/128 applies U to blue and
        // 179/128 applies V to red.
        uint8_t* o = &out[(static_cast<size_t>(h - 1 - r) * w + c) * 3];
        o[0] = clip(y + (226 * u) / 128);
        o[1] = clip(y - (44 * u + 91 * v) / 128);
        o[2] = clip(y + (179 * v) / 128);
      }
  }
  return out;
}

// An encoder for the length of a scope.
struct Encoder {
  intptr_t handle;
  explicit Encoder(const BITMAPINFOHEADER& b) : handle(H263Open(&b)) {}
  ~Encoder() { H263Close(handle); }
  bool ok() const { return handle > 0; }
  // Reads the handle as a pointer to the encoder state, so it is valid only while ok() holds.
  H263EncoderState& state() const { return *reinterpret_cast<H263EncoderState*>(handle); }
  std::vector<uint8_t> Compress(int32_t intra, int32_t q, const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(65536);
    const int32_t n = H263Compress(handle, intra, q, out.data(), in.data());
    // A result of 0 or 1 gives an empty vector, which the tests treat as failure.
    out.resize(n > 1 ? static_cast<size_t>(n) : 0);
    return out;
  }
  // At 4:2:0 a frame takes 1.5 bytes per pixel; 176x144 gives 38016.
  size_t FrameBytes() const { return static_cast<size_t>(state().width) * state().height * 3 / 2; }
};

// Opens a decoder when constructed and closes it when destroyed.
struct Decoder {
  H263DecoderState* state = H263DecOpen();
  ~Decoder() { H263DecClose(state); }
};

}  // namespace norvex::h263::test
