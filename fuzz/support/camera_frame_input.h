// Camera frames through the sized decode entry: the leading bytes choose the stream (size, open flags,
// mode, quant set) and the call (quality, overrides, output format), the rest is the frame, held in a
// block of exactly its size. The output block is exactly what the caller must provide.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/camera/decoder/frame_exports.h"
#include "codec/norvex.h"
#include "fuzz/support/camera_stream.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::camera_frame {
namespace {

// Bytes the caller must give for one frame: BGR24 whenever the mode may be 0-5 (they ignore the format).
size_t OutputBytes(const StreamChoice& c) {
  if (c.width <= 0 || c.height <= 0) return 0;
  const size_t px = size_t(c.width) * size_t(c.height);
  const bool anyMode = (c.openFlags & 0x4) != 0;
  if (anyMode || c.mode <= 5 || c.format == 0) return 3 * px;
  if (c.format == norvex::fuzz::kFormatI420) return 3 * px / 2;
  if (c.format == norvex::fuzz::kFormatYuy2) return 2 * px;
  return 0;
}

}  // namespace

// One fuzz input, as the camera_frame_fuzz target runs it (also replayed by the regression tests).
inline void Run(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const StreamChoice c = StreamChoice::Read(in);
  BITMAPINFOHEADER format{};
  format.biSize = sizeof format;
  format.biWidth = c.width;
  format.biHeight = c.height;
  format.biPlanes = 1;
  format.biBitCount = 24;
  format.biCompression = 0x47504A51;  // "QJPG"
  format.biXPelsPerMeter = static_cast<LONG>(c.openFlags);
  format.biYPelsPerMeter = static_cast<LONG>(c.mode | c.quantSet << 16);
  QJPGDecoder* decoder = QJPGOpen(&format);
  if (decoder == nullptr) return;

  const std::vector<uint8_t> frame = in.Rest();
  const std::vector<uint8_t> params = c.Params();
  const size_t outBytes = OutputBytes(c);
  std::unique_ptr<uint8_t[]> out(new uint8_t[outBytes]);
  std::memset(out.get(), 0xA5, outBytes);
  const int32_t result = norvex::QJPGDecodeSized(decoder, frame.empty() ? nullptr : frame.data(), frame.size(),
                                                 out.get(), reinterpret_cast<const QJPGDecodeParams*>(params.data()));
  // Refused frames and failed block decoding of the mosaic modes leave the output as it was.
  const uint32_t mode = (c.openFlags & 0x4) != 0 && frame.size() >= 8 ? (frame[4] >> 7 | frame[5] << 1) & 0xF : c.mode;
  if (result == 9 || (mode <= 3 && (result == 3 || result == 4 || result == 11))) {
    for (size_t i = 0; i < outBytes; ++i) FUZZ_CHECK(out[i] == 0xA5);
  }
  // A planar or mosaic frame is whole only with its end marker inside the payload: FF D9, or a stuffed
  // FF 00 read as FF and then D9.
  const bool hasHeader = frame.size() >= 14;
  const uint32_t declared = hasHeader ? frame[0] | frame[1] << 8 | frame[2] << 16 | uint32_t(frame[3]) << 24 : 0;
  if (result == 0 && mode <= 7) {
    const size_t end = 14 + std::min<size_t>(declared, frame.size() - 14);
    bool marker = false;
    for (size_t i = 14; i + 1 < end && !marker; ++i) {
      marker = frame[i] == 0xFF && (frame[i + 1] == 0xD9 || (i + 2 < end && frame[i + 1] == 0 && frame[i + 2] == 0xD9));
    }
    FUZZ_CHECK(marker);
  }
  QJPGClose(decoder);

  // A frame that holds its whole declared payload decodes alike through QJPGDecode, which trusts the
  // header's length, on a fresh decoder.
  if (!hasHeader || declared > frame.size() - 14) return;
  QJPGDecoder* again = QJPGOpen(&format);
  FUZZ_CHECK(again != nullptr);
  std::unique_ptr<uint8_t[]> out2(new uint8_t[outBytes]);
  std::memset(out2.get(), 0xA5, outBytes);
  const BOOL ok = QJPGDecode(again, frame.data(), out2.get(), reinterpret_cast<const QJPGDecodeParams*>(params.data()));
  FUZZ_CHECK(ok == (result == 0 ? 1 : 0));
  FUZZ_CHECK(std::memcmp(out.get(), out2.get(), outBytes) == 0);
  QJPGClose(again);
}

}  // namespace norvex::fuzz::camera_frame
