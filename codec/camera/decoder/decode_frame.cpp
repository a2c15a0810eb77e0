// DecodeFrame: one camera frame through its mode's pipeline into the caller's buffer.
#include "codec/camera/decoder/decode_frame.h"

#include <cstring>

#include "codec/camera/decoder/frame_exports.h"
#include "codec/camera/frame/decoder_record.h"
#include "codec/camera/frame/qjpg_blocks.h"
#include "codec/camera/frame/qjpg_entropy.h"
#include "codec/camera/frame/qjpg_format.h"
#include "codec/camera/pipeline/camera_matrix.h"
#include "codec/camera/pipeline/chroma_smooth.h"
#include "codec/camera/pipeline/demosaic.h"
#include "codec/camera/pipeline/grey_world.h"
#include "codec/camera/pipeline/mirror_rotate.h"
#include "codec/camera/pipeline/plane_filter.h"
#include "codec/camera/pipeline/post_process.h"
#include "codec/camera/pipeline/tone_curve.h"
#include "codec/camera/pipeline/upscale.h"
#include "codec/camera/pipeline/ycc_convert.h"
#include "codec/camera/pipeline/yuy2_levels.h"
#include "codec/color/convert/planar_convert.h"
#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/core/color_tables.h"
#include "codec/core/jpeg_tables.h"

namespace norvex {
namespace {

// MosaicToBayer writes G R / B G cells; flipped bottom-up with an even height the top-left cell is
// B G / G R, which is what the demosaics are told.
constexpr int32_t kFlippedBayerPhase = 2;

// DoubleSize streams decode a mosaic twice the output size; ReducedFrames ones a smaller picture.
bool IsDoubleSize(const QJPGDecoder* d) { return !d->reducedFrames && d->decodeWidth != d->outputWidth; }

// Frames the work buffers or the pipeline steps cannot take.
bool Refused(const QJPGDecoder* d) {
  const uint32_t mode = d->frameMode;
  if (mode > kModePlanar444) return true;  // mode 8 takes the JPEG path before this
  if (d->decodeWidth == 0 || d->decodeHeight == 0) return true;
  if (IsDoubleSize(d) && mode > kModeMosaic3) return true;
  if (d->reducedFrames && mode != kMode422) return true;
  if (mode <= kModeMosaic3) {
    if (d->decodeWidth < 4 || d->decodeHeight < 4) return true;
    if ((d->decodeWidth | d->decodeHeight) & 1) return true;
  }
  return false;
}

// Whole JPEG pictures: decoded into bufferA first, so that a picture of another size than the
// stream's, or one that fails, leaves the output untouched.
int32_t DecodeJpegFrame(QJPGDecoder* d, const uint8_t* payload, uint8_t* out, const FrameInfo* info) {
  int32_t mode;
  switch (info->outputFormat) {
    case 0:
      mode = kJpgOutBGR24;
      break;
    case kFourCCI420:
      mode = kJpgOutI420;
      break;
    case kFourCCYUY2:
      mode = kJpgOutYuy2;
      break;
    default:
      return kQJPGBadMode;
  }
  if (info->payloadLength > INT32_MAX) return kQJPGBadMode;
  JpgPicture picture{};
  const int32_t r =
      DecodeJpgMemory(d->bufferA, d->bufferSize, payload, static_cast<int32_t>(info->payloadLength), mode, &picture);
  if (r == kJpgOutputTooSmall) return kQJPGBadMode;  // larger than the stream's pictures
  if (r != 0) return r;
  if (static_cast<uint32_t>(picture.width) != info->outputWidth ||
      static_cast<uint32_t>(picture.height) != info->outputHeight) {
    return kQJPGBadMode;
  }
  std::memcpy(out, d->bufferA, JpgOutputSize(picture.kind, mode, picture.width, picture.height));
  return kQJPGOk;
}

int32_t TakeByte(QJPGDecoder* d) {
  if (d->bitCount < 8) RefillBitBuffer(d);
  return static_cast<int32_t>(TakeBits(d, 8));
}

// The frame must end with FF D9 right after the last MCU. Both checks start at a byte boundary: a block
// decoder that stopped early (modes 4-7) leaves a partly read byte, and the marker's bits read from
// inside it could pass for D9.
int32_t CheckEndOfFrame(QJPGDecoder* d) {
  d->bitCount &= ~7;
  d->bitBuffer &= static_cast<uint32_t>(BitMask[d->bitCount]);
  if (d->markerSeen) {
    int32_t b = TakeByte(d);
    if (b == kMarkerPrefix) b = TakeByte(d);
    return b == kMarkerEOI ? kQJPGOk : kQJPGBadMarker;
  }
  if (TakeByte(d) != kMarkerPrefix) return kQJPGNoEndMarker;
  if (TakeByte(d) != kMarkerEOI) return kQJPGNoEndMarker;
  return kQJPGOk;
}

// Modes 0-3, decode size equal to the output size: demosaic the full mosaic.
int32_t MosaicFullSize(QJPGDecoder* d, uint8_t* out) {
  const int32_t W = static_cast<int32_t>(d->decodeWidth), H = static_cast<int32_t>(d->decodeHeight);
  const int32_t r = d->highQuality ? DecodeMosaicFloat(d) : DecodeMosaicInt(d);
  if (r != 0) return r;
  uint8_t* A = d->bufferA;
  uint8_t* B = d->bufferB;
  MosaicToBayerBottomUp(d, B, A, W, H);
  if (d->highQuality) {
    const size_t luma = size_t(W) * H, quarter = luma / 4;
    DemosaicEdgeDirected(d, A, B, W, H, kFlippedBayerPhase);
    BGR24ToI420(d, out, A, W, H);
    FilterLumaPlane(d, A, out, W, H);
    FilterChromaPlane(d, A + luma, out + luma, W / 2, H / 2);
    FilterChromaPlane(d, A + luma + quarter, out + luma + quarter, W / 2, H / 2);
    I420ToBGR24(d, out, A, W, H);
  } else {
    DemosaicBilinear(d, out, B, W, H, kFlippedBayerPhase);
  }
  PostProcessBGR24(d, out, W, H);
  if (d->mirror) MirrorBGR24(out, W, H);
  return 0;
}

// Modes 0-3 with DoubleSize: each 2x2 mosaic cell becomes one output pixel.
int32_t MosaicHalfSize(QJPGDecoder* d, uint8_t* out) {
  const int32_t w = static_cast<int32_t>(d->outputWidth), h = static_cast<int32_t>(d->outputHeight);
  const int32_t r = d->highQuality ? DecodeMosaicFloat(d) : DecodeMosaicInt(d);
  if (r != 0) return r;
  MosaicToBGR24Half(d, out, d->bufferA, static_cast<int32_t>(d->decodeWidth), static_cast<int32_t>(d->decodeHeight));
  if (d->highQuality) {
    const size_t luma = size_t(w) * h, quarter = luma / 4;
    uint8_t* A = d->bufferA;
    uint8_t* B = d->bufferB;
    BGR24ToI420(d, A, out, w, h);
    FilterLumaPlane(d, B, A, w, h);
    FilterChromaPlane(d, B + luma, A + luma, w / 2, h / 2);
    FilterChromaPlane(d, B + luma + quarter, A + luma + quarter, w / 2, h / 2);
    I420ToBGR24BottomUp(d, out, B, w, h);
    PostProcessBGR24BottomUp(d, out, w, h);
  } else {
    PostProcessBGR24(d, out, w, h);
    FlipImageRows(out, w, h, 3);
  }
  if (d->mirror) MirrorBGR24(out, w, h);
  return 0;
}

// The last conversion writes the rows bottom-up and PostProcessBGR24BottomUp leaves the flipped
// picture (the flip is one pass less). At high quality the smoothed chroma goes to bufferB and the
// last conversion reads the luma where BGR24ToI420 left it in bufferA (no copy of the Y plane).
int32_t Packed444(QJPGDecoder* d, uint8_t* out) {
  const int32_t w = static_cast<int32_t>(d->outputWidth), h = static_cast<int32_t>(d->outputHeight);
  Decode444Packed(d);
  if (d->highQuality) {
    const size_t luma = size_t(w) * size_t(h), quarter = size_t(w / 2) * size_t(h / 2);
    PackedYCbCrToBGR24(d, out, d->bufferA, w, h);
    BGR24ToI420(d, d->bufferA, out, w, h);
    SmoothChromaI420Planes(d, d->bufferB, d->bufferA, w, h);
    I420PlanesToBGR24BottomUp(d, out, d->bufferA, d->bufferB + luma, d->bufferB + luma + quarter, w, h);
  } else {
    PackedYCbCrToBGR24BottomUp(d, out, d->bufferA, w, h);
  }
  PostProcessBGR24BottomUp(d, out, w, h);
  return 0;
}

int32_t Planar420(QJPGDecoder* d, uint8_t* out) {
  const int32_t w = static_cast<int32_t>(d->outputWidth), h = static_cast<int32_t>(d->outputHeight);
  Decode420(d);
  I420ToBGR24BottomUp(d, out, d->bufferA, w, h);
  return 0;
}

int32_t Packed422(QJPGDecoder* d, uint8_t* out) {
  const int32_t W = static_cast<int32_t>(d->decodeWidth), H = static_cast<int32_t>(d->decodeHeight);
  const int32_t w = static_cast<int32_t>(d->outputWidth), h = static_cast<int32_t>(d->outputHeight);
  uint8_t* A = d->bufferA;
  uint8_t* B = d->bufferB;
  if (d->highQuality) {
    Decode422Float(d);
  } else {
    Decode422Int(d);
  }
  if (d->colorEnhance) GreyWorldBalance(d);
  if (d->mirror && !d->rotate180) {
    MirrorYUY2(A, W, H);
  } else if (d->rotate180 && !d->mirror) {
    RotateYUY2(A, W, H);
  } else if (d->mirror && d->rotate180) {
    FlipImageRows(A, W, H, 2);
  }
  const size_t yuy2Bytes = 2 * size_t(w) * h;
  if (d->reducedFrames) {
    UpscaleYUY2(d, B, A, w, h);
    if (d->autoLevelThreshold != 0) {
      AutoLevelsYUY2(d, A, B, w, h);
    } else {
      std::memcpy(A, B, yuy2Bytes);
    }
  } else if (d->autoLevelThreshold != 0) {
    AutoLevelsYUY2(d, A, A, w, h);
  }
  switch (d->outputFormat) {
    case 0:
      YUY2ToBGR24BottomUp(d, out, A, w, h);
      return 0;
    case kFourCCI420:
      YUY2ToI420(out, A, w, h);
      return 0;
    case kFourCCYUY2:
      std::memcpy(out, A, yuy2Bytes);
      return 0;
    default:
      return kQJPGBadMode;
  }
}

int32_t Planar444(QJPGDecoder* d, uint8_t* out) {
  const int32_t w = static_cast<int32_t>(d->outputWidth), h = static_cast<int32_t>(d->outputHeight);
  Decode444Planar(d);
  switch (d->outputFormat) {
    case 0:
      YUV444ToBGR24BottomUp(d, out, d->bufferA, w, h);
      return 0;
    case kFourCCI420:
      YUV444ToI420(out, d->bufferA, w, h);
      return 0;
    case kFourCCYUY2:
      YUV444ToYUY2(out, d->bufferA, w, h);
      return 0;
    default:
      return kQJPGBadMode;
  }
}

}  // namespace

int32_t DecodeFrame(QJPGDecoder* d, const uint8_t* payload, uint8_t* out, const FrameInfo* info) {
  if (info->frameMode == kModeJpeg) return DecodeJpegFrame(d, payload, out, info);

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

  if (info->toneLevel != d->toneLevel) {
    d->toneLevel = info->toneLevel;
    BuildToneLut(d);
  }
  PrimeBitReader(d, payload, info->payloadLength);
  if (Refused(d)) return kQJPGBadMode;

  int32_t r;
  switch (d->frameMode) {
    case kModePacked444:
      r = Packed444(d, out);
      break;
    case kMode420:
      r = Planar420(d, out);
      break;
    case kMode422:
      r = Packed422(d, out);
      break;
    case kModePlanar444:
      r = Planar444(d, out);
      break;
    default:
      r = IsDoubleSize(d) ? MosaicHalfSize(d, out) : MosaicFullSize(d, out);
      break;
  }
  if (r != 0) return r;
  return CheckEndOfFrame(d);
}

}  // namespace norvex
