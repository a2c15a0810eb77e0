// QJPGOpen, QJPGDecode and QJPGClose: one decoder object per stream of camera frames.
#include "codec/camera/decoder/frame_exports.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/frame/decoder_record.h"
#include "codec/camera/frame/qjpg_entropy.h"
#include "codec/camera/frame/qjpg_format.h"

namespace norvex {
namespace {

// Word i of the caller's parameter record, read only when asked for (the record may be 8 bytes).
uint32_t ParamWord(const QJPGDecodeParams* params, size_t offset) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(params) + offset, 4);
  return v;
}

void Release(QJPGDecoder* d) {
  std::free(d->bufferA);
  std::free(d->bufferB);
  delete d;
}

}  // namespace

int32_t QJPGDecodeSized(QJPGDecoder* d, const uint8_t* frame, size_t frameSize, uint8_t* output,
                        const QJPGDecodeParams* params) {
  if (frameSize < kQJPGFrameHeaderSize) return kQJPGOutOfData;
  const QJPGFrameHeader header = ReadQJPGFrameHeader(frame);
  const uint32_t frameFlags = header.flags;
  uint32_t payloadLength = header.payloadLength;
  if (frameSize != kFrameSizeUnknown && payloadLength > frameSize - kQJPGFrameHeaderSize) {
    payloadLength = static_cast<uint32_t>(frameSize - kQJPGFrameHeaderSize);
  }
  if (d->modeInFrame != 0) {
    d->frameMode = FrameFlagsMode(frameFlags);
    d->quantSet = FrameFlagsQuantSet(frameFlags);
  }
  const uint32_t requestFlags = ParamWord(params, offsetof(QJPGDecodeParams, flags));

  FrameInfo info{};
  info.outputFormat = ParamWord(params, offsetof(QJPGDecodeParams, outputFormat));
  info.flags = kInfoAlwaysSet;
  if (requestFlags & kQJPGHighQuality) info.flags |= kInfoHighQuality;
  const bool enhance = (requestFlags & kQJPGUseColorEnhance)
                           ? ParamWord(params, offsetof(QJPGDecodeParams, colorEnhance)) != 0
                           : (frameFlags & kFrameColorEnhance) != 0;
  if (enhance) info.flags |= kInfoColorEnhance;
  if (frameFlags & kFrameMirror) info.flags |= kInfoMirror;
  if (frameFlags & kFrameRotate180) info.flags |= kInfoRotate180;
  info.toneLevel =
      (requestFlags & kQJPGUseToneLevel) ? ParamWord(params, offsetof(QJPGDecodeParams, toneLevel)) : header.toneLevel;
  info.coringGain = (requestFlags & kQJPGUseCoringGain) ? ParamWord(params, offsetof(QJPGDecodeParams, coringGain))
                                                        : header.coringGain;
  info.autoLevelThreshold = (requestFlags & kQJPGUseAutoLevelThreshold)
                                ? ParamWord(params, offsetof(QJPGDecodeParams, autoLevelThreshold))
                                : header.autoLevelThreshold;
  info.payloadLength = payloadLength;
  info.decodeWidth = d->decodeWidth;
  info.decodeHeight = d->decodeHeight;
  info.outputWidth = d->outputWidth;
  info.outputHeight = d->outputHeight;
  info.frameMode = d->frameMode;
  info.quantSet = d->quantSet;
  info.chromaTables = frameFlags & kFrameChromaTables;
  return DecodeFrame(d, frame + kQJPGFrameHeaderSize, output, &info);
}

}  // namespace norvex

using norvex::QJPGDecoder;

extern "C" QJPGDecoder* NORVEX_API QJPGOpen(const BITMAPINFOHEADER* format) {
  if (format->biWidth <= 0 || format->biHeight <= 0) return nullptr;
  const uint32_t openFlags = static_cast<uint32_t>(format->biXPelsPerMeter);
  const norvex::QJPGSizes sizes = norvex::ComputeQJPGSizes(format->biWidth, format->biHeight, openFlags);
  if (sizes.bufferSize > UINT32_MAX) return nullptr;
  const size_t bufferSize = static_cast<size_t>(sizes.bufferSize);

  auto* d = new (std::nothrow) QJPGDecoder{};
  if (d == nullptr) return nullptr;
  d->bufferA = static_cast<uint8_t*>(std::malloc(bufferSize));
  d->bufferB = static_cast<uint8_t*>(std::malloc(bufferSize));
  if (d->bufferA == nullptr || d->bufferB == nullptr) {
    norvex::Release(d);
    return nullptr;
  }
  // Margins and frames that stop early show grey, never old heap contents.
  std::memset(d->bufferA, 128, bufferSize);
  std::memset(d->bufferB, 128, bufferSize);
  d->bufferSize = static_cast<uint32_t>(bufferSize);
  d->outputWidth = static_cast<uint32_t>(format->biWidth);
  d->outputHeight = static_cast<uint32_t>(format->biHeight);
  d->decodeWidth = static_cast<uint32_t>(sizes.decodeWidth);
  d->decodeHeight = static_cast<uint32_t>(sizes.decodeHeight);
  d->reducedFrames = sizes.reducedFrames ? 1 : 0;
  d->modeInFrame = openFlags & norvex::ModeInFrame;
  d->frameMode = norvex::StreamFrameMode(format->biYPelsPerMeter);
  d->quantSet = norvex::StreamQuantSet(format->biYPelsPerMeter);
  d->sampleClamp = norvex::SampleClamp();
  d->detailClamp = norvex::DetailClamp();
  d->toneLevel = 0;
  for (int i = 0; i < 256; ++i) d->toneLut[i] = static_cast<uint8_t>(i);
  return d;
}

extern "C" BOOL NORVEX_API QJPGDecode(QJPGDecoder* decoder, const uint8_t* frame, uint8_t* output,
                                      const QJPGDecodeParams* params) {
  return norvex::QJPGDecodeSized(decoder, frame, norvex::kFrameSizeUnknown, output, params) == 0 ? 1 : 0;
}

extern "C" void NORVEX_API QJPGClose(QJPGDecoder* decoder) {
  if (decoder != nullptr) norvex::Release(decoder);
}
