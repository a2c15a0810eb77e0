// The message scripts of the driver fuzz target: one opcode byte per step with its operands. Read by the
// target, written by the seed maker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "platform/win32.h"

namespace norvex::fuzz {

enum DriverOp : uint8_t {
  kOpQuery,       // stream
  kOpGetFormat,   // stream
  kOpBegin,       // stream
  kOpDecompress,  // stream, 3-byte length, frame
  kOpEnd,
  kOpGetState,  // size byte
  kOpSetState,  // size byte, bytes
  kOpGetInfo,   // 2-byte size
  kOpOther,     // 2-byte message, sent with no arguments
  kOpReopen,    // close the instance and open a new one
  kOpCount
};

// An input and output header pair, from 9 bytes: width, height (each 2 bytes, from -8), open flags,
// mode, set, and a byte of variations of the output header.
struct StreamHeaders {
  int32_t width = 0, height = 0;
  uint8_t openFlags = 0, mode = 0, quantSet = 0;
  uint8_t variant = 0;  // 1 no output header, 2 other size, 4 16-bit, 8 top-down, 16 input not QJPG

  static constexpr int32_t kMin = -8, kMaxWidth = 360, kMaxHeight = 292;

  static StreamHeaders Read(FuzzInput& in) {
    StreamHeaders s;
    s.width = in.Range(kMin, kMaxWidth);
    s.height = in.Range(kMin, kMaxHeight);
    s.openFlags = in.Byte() & 0xF;
    s.mode = in.Byte();
    s.quantSet = in.Byte();
    s.variant = in.Byte();
    return s;
  }
  void Write(std::vector<uint8_t>& b) const {
    const uint32_t w = uint32_t(width - kMin), h = uint32_t(height - kMin);
    const uint8_t bytes[] = {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h),
                             openFlags,       mode,       quantSet,        variant};
    b.insert(b.end(), bytes, bytes + sizeof bytes);
  }

  BITMAPINFOHEADER Input() const {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = (variant & 16) ? 0 : MakeFourCC('Q', 'J', 'P', 'G');
    h.biXPelsPerMeter = openFlags;
    h.biYPelsPerMeter = static_cast<LONG>(mode % 10 | uint32_t(quantSet % 8) << 16);
    return h;
  }
  BITMAPINFOHEADER Output() const {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = (variant & 2) ? width + 4 : width;
    h.biHeight = (variant & 8) ? -height : height;
    h.biPlanes = 1;
    h.biBitCount = (variant & 4) ? 16 : 24;
    return h;
  }
};

struct DriverScript {
  std::vector<uint8_t> bytes;
  StreamHeaders stream;

  void OpenStream(int32_t width, int32_t height, uint8_t openFlags, uint8_t mode, uint8_t quantSet) {
    stream = StreamHeaders{width, height, openFlags, mode, quantSet, 0};
    bytes.push_back(kOpQuery);
    stream.Write(bytes);
    bytes.push_back(kOpGetFormat);
    stream.Write(bytes);
    bytes.push_back(kOpBegin);
    stream.Write(bytes);
  }
  void Decompress(const std::vector<uint8_t>& frame) {
    bytes.push_back(kOpDecompress);
    stream.Write(bytes);
    const size_t n = frame.size();
    bytes.push_back(uint8_t(n >> 16));
    bytes.push_back(uint8_t(n >> 8));
    bytes.push_back(uint8_t(n));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  void Close() {
    bytes.push_back(kOpGetState);
    bytes.push_back(12);
    bytes.push_back(kOpEnd);
  }
};

}  // namespace norvex::fuzz
