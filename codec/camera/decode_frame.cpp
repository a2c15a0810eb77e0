// DecodeFrame: one camera frame through its mode's pipeline into the caller's buffer.
#include "codec/camera/qjpg_decode.h"
#include "codec/camera/qjpg_decoder.h"

namespace norvex {
namespace {

// DoubleSize streams decode a mosaic twice the output size; ReducedFrames ones a smaller picture.
bool IsDoubleSize(const QJPGDecoder* d) { return !d->reducedFrames && d->decodeWidth != d->outputWidth; }

// Frames the work buffers or the pipeline steps cannot take.
bool Refused(const QJPGDecoder* d) {
  const uint32_t mode = d->frameMode;
  if (mode > 7) return true;
  if (IsDoubleSize(d) && mode >= 4) return true;
  if (d->reducedFrames && mode != 6) return true;
  if (mode <= 3) {
    if (d->decodeWidth < 4 || d->decodeHeight < 4) return true;
    if ((d->decodeWidth | d->decodeHeight) & 1) return true;
  }
  return false;
}

}  // namespace

int32_t DecodeFrame(QJPGDecoder* d, const uint8_t* /*payload*/, uint8_t* /*output*/, const FrameInfo* info) {
  if (info->frameMode == 8) return kDecodeRefused;  // whole JPEG pictures: not decoded yet

  d->payloadLength = info->payloadLength;
  d->frameMode = info->frameMode;
  d->outputFormat = info->outputFormat;
  d->frameFlags = info->flags;
  d->decodeWidth = info->decodeWidth;
  d->decodeHeight = info->decodeHeight;
  d->outputWidth = info->outputWidth;
  d->outputHeight = info->outputHeight;
  d->autoLevelThreshold = info->autoLevelThreshold;
  d->quantSet = info->quantSet;
  d->chromaTables = info->chromaTables;
  d->mirror = (info->flags & kInfoMirror) != 0;
  d->rotate180 = (info->flags & kInfoRotate180) != 0;
  d->colorEnhance = (info->flags & kInfoColorEnhance) != 0;
  d->highQuality = (info->flags & kInfoHighQuality) != 0;
  d->decodePixels = info->decodeWidth * info->decodeHeight;

  if (Refused(d)) return kDecodeRefused;
  return kDecodeRefused;  // the pipelines join as their steps are built
}

}  // namespace norvex
