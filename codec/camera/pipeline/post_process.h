// The last colour step of the mosaic and packed 4:4:4 frames: tone curve, a common black-point
// stretch and, unless the picture shows a green or blue cast, the saturation matrix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// The per-pixel kernel family of PostProcessBGR24: each converts every pixel of the picture in place,
// or sums them.
struct PostProcessKernels {
  // B, G and R of each pixel through curves[0], [1] and [2].
  void (*curvesBGR24)(uint8_t* picture, size_t pixels, const uint8_t (*curves)[256]);
  // The curves, then the saturation matrix (SaturationMain on the diagonal, SaturationCross off it).
  void (*saturateBGR24)(uint8_t* picture, size_t pixels, const uint8_t (*curves)[256]);
  // Adds curve[B], curve[G] and curve[R] of the pixels to sums[0], [1] and [2].
  void (*curveSumsBGR24)(const uint8_t* pixels, size_t count, const uint8_t* curve, uint64_t* sums);
};
PostProcessKernels PostProcessKernelsFor(uint32_t features);
extern PostProcessKernels PostProcessDsp;  // filled from CpuFeatures() at start-up
void InitPostProcessKernels();

// Works in place on width x height BGR24 pixels. Lowers decoder->autoLevelThreshold by 10 (to 0 at
// 10 or less) and clears decoder->colorEnhance on a cast. Pictures of fewer than 2 pixels are left
// as they are. When no black point is sought the level counts pick nothing, so the fast forms take
// only the sums of the toned levels and leave decoder->levelCounts cleared.
void PostProcessBGR24(QJPGDecoder* decoder, uint8_t* picture, int32_t width, int32_t height);
// PostProcessBGR24 of a picture whose rows are stored bottom-up: the bytes of PostProcessBGR24 followed
// by FlipImageRows (the levels are counted over the same pixels; the rest is pixel by pixel).
void PostProcessBGR24BottomUp(QJPGDecoder* decoder, uint8_t* picture, int32_t width, int32_t height);
// The same bytes pixel by pixel through the curves and the matrix (the reference of the fast form).
void PostProcessBGR24Plain(QJPGDecoder* decoder, uint8_t* picture, int32_t width, int32_t height);
// PostProcessBGR24 through a given table of the family.
void PostProcessBGR24With(const PostProcessKernels& kernels, QJPGDecoder* decoder, uint8_t* picture, int32_t width,
                          int32_t height);

}  // namespace norvex
