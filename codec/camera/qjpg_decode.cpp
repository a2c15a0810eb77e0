// QJPGOpen, QJPGDecode and QJPGClose: one decoder object per stream of camera frames.
#include "codec/camera/qjpg_decode.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "codec/camera/qjpg_decoder.h"

namespace norvex {
namespace {

uint32_t ReadLE32(const uint8_t* p) {
  // Byte 0 is the lowest. The uint32_t operands keep the shift by 24 out of the int sign bit.
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint32_t ReadLE16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }

// Word i of the caller's parameter record, read only when asked for (the record may be 8 bytes).
uint32_t ParamWord(const QJPGDecodeParams* params, size_t offset) {
  uint32_t v;
  // memcpy reads the word at any byte offset, without an alignment requirement, in host byte
  // order.
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(params) + offset, 4);
  return v;
}

// Works on a half-built decoder too: free ignores null buffers.
void Release(QJPGDecoder* d) {
  std::free(d->bufferA);
  std::free(d->bufferB);
  delete d;
}

}  // namespace

int32_t QJPGDecodeSized(QJPGDecoder* d, const uint8_t* frame, size_t frameSize, uint8_t* output,
                        const QJPGDecodeParams* params) {
  // A frame shorter than its header is rejected before any field is read.
  if (frameSize < kFrameHeaderSize) return kDecodeOutOfData;
  uint32_t payloadLength = ReadLE32(frame);
  const uint32_t frameFlags = ReadLE32(frame + 4);
  // When the size is known, the payload is clamped to the bytes after the header;
  // kFrameSizeUnknown skips the check.
  if (frameSize != kFrameSizeUnknown && payloadLength > frameSize - kFrameHeaderSize) {
    payloadLength = static_cast<uint32_t>(frameSize - kFrameHeaderSize);
  }
  // Bits 7 to 10 and 11 to 14 of the frame flags replace the values from QJPGOpen and stay in the
  // decoder for later frames.
  if (d->modeInFrame != 0) {
    d->frameMode = (frameFlags >> 7) & 0xF;
    d->quantSet = (frameFlags >> 11) & 0xF;
  }
  const uint32_t requestFlags = ParamWord(params, offsetof(QJPGDecodeParams, flags));

  FrameInfo info{};
  info.outputFormat = ParamWord(params, offsetof(QJPGDecodeParams, outputFormat));
  info.flags = kInfoAlwaysSet;
  if (requestFlags & kQJPGHighQuality) info.flags |= kInfoHighQuality;
  // The caller's colorEnhance overrides frame bit 0 only when its flag bit is set.
  const bool enhance = (requestFlags & kQJPGUseColorEnhance)
                           ? ParamWord(params, offsetof(QJPGDecodeParams, colorEnhance)) != 0
                           : (frameFlags & 0x1) != 0;
  if (enhance) info.flags |= kInfoColorEnhance;
  if (frameFlags & 0x8) info.flags |= kInfoMirror;
  if (frameFlags & 0x10) info.flags |= kInfoRotate180;
  // This and the next two fields come from the parameter record when their flag is set, else from
  // the 16-bit fields at header bytes 8, 10 and 12.
  info.toneLevel = (requestFlags & kQJPGUseToneLevel) ? ParamWord(params, offsetof(QJPGDecodeParams, toneLevel))
                                                      : ReadLE16(frame + 8);
  info.coringGain = (requestFlags & kQJPGUseCoringGain)
                        ? ParamWord(params, offsetof(QJPGDecodeParams, coringGain))
                        : ReadLE16(frame + 10);
  info.autoLevelThreshold = (requestFlags & kQJPGUseAutoLevelThreshold)
                                ? ParamWord(params, offsetof(QJPGDecodeParams, autoLevelThreshold))
                                : ReadLE16(frame + 12);
  info.payloadLength = payloadLength;
  info.decodeWidth = d->decodeWidth;
  info.decodeHeight = d->decodeHeight;
  info.outputWidth = d->outputWidth;
  info.outputHeight = d->outputHeight;
  info.frameMode = d->frameMode;
  info.quantSet = d->quantSet;
  // This keeps the masked value, 0 or 0x20, not 0 or 1.
  info.chromaTables = frameFlags & 0x20;
  return DecodeFrame(d, frame + kFrameHeaderSize, output, &info);
}

}  // namespace norvex

using norvex::QJPGDecoder;

extern "C" QJPGDecoder* NORVEX_API QJPGOpen(const BITMAPINFOHEADER* format) {
  const int64_t w = format->biWidth;
  const int64_t h = format->biHeight;
  if (w <= 0 || h <= 0) return nullptr;
  // biXPelsPerMeter carries the open flags: bit 0 doubles the size, bit 3 reduces it unless
  // doubling, bit 2 takes mode and set from each frame.
  const uint32_t openFlags = static_cast<uint32_t>(format->biXPelsPerMeter);
  const bool doubleSize = (openFlags & 0x1) != 0;
  const bool reduced = (openFlags & 0x8) != 0 && !doubleSize;
  // Example: reduced 352 x 288 decodes at 320 x 240. Doubled 320 x 240 decodes at 640 x 480 with
  // 307200-byte buffers.
  int64_t dw = w, dh = h, bufferSize = 3 * w * h;
  if (doubleSize) {
    dw = 2 * w;
    dh = 2 * h;
    bufferSize = 4 * w * h;
  } else if (reduced) {
    dw = 10 * w / 11;
    dh = 5 * h / 6;
  }
  // The size must fit the uint32_t bufferSize field.
  if (bufferSize > UINT32_MAX) return nullptr;

  auto* d = new (std::nothrow) QJPGDecoder{};
  if (d == nullptr) return nullptr;
  d->bufferA = static_cast<uint8_t*>(std::malloc(bufferSize));
  d->bufferB = static_cast<uint8_t*>(std::malloc(bufferSize));
  // If either allocation fails, both are released.
  if (d->bufferA == nullptr || d->bufferB == nullptr) {
    norvex::Release(d);
    return nullptr;
  }
  // Margins and frames that stop early show grey, never old heap contents.
  std::memset(d->bufferA, 128, bufferSize);
  std::memset(d->bufferB, 128, bufferSize);
  d->bufferSize = static_cast<uint32_t>(bufferSize);
  d->outputWidth = static_cast<uint32_t>(w);
  d->outputHeight = static_cast<uint32_t>(h);
  d->decodeWidth = static_cast<uint32_t>(dw);
  d->decodeHeight = static_cast<uint32_t>(dh);
  d->reducedFrames = reduced ? 1 : 0;
  d->modeInFrame = openFlags & 0x4;
  const uint32_t modeAndSet = static_cast<uint32_t>(format->biYPelsPerMeter);
  // biYPelsPerMeter holds the frame mode in its low 16 bits and the quantisation set in the high
  // 16.
  d->frameMode = modeAndSet & 0xFFFF;
  d->quantSet = modeAndSet >> 16;
  d->toneLevel = 0;
  // The tone table starts as identity.
  for (int i = 0; i < 256; ++i) d->toneLut[i] = static_cast<uint8_t>(i);
  return d;
}

extern "C" BOOL NORVEX_API QJPGDecode(QJPGDecoder* decoder, const uint8_t* frame, uint8_t* output,
                                      const QJPGDecodeParams* params) {
  // Nonzero decode results become 0 and result 0 becomes 1. The frame's size is not known here, so
  // the payload length is not clamped.
  return norvex::QJPGDecodeSized(decoder, frame, norvex::kFrameSizeUnknown, output, params) == 0 ? 1 : 0;
}

extern "C" void NORVEX_API QJPGClose(QJPGDecoder* decoder) {
  // A null decoder is ignored.
  if (decoder != nullptr) norvex::Release(decoder);
}
