// The picture steps of the still-image chains. Each takes the call's context first and, with two
// pictures, the destination before the source; sizes come from the context. Pictures are top-down:
// a GRBG mosaic or component cells of w x h bytes, BGR24 of 3 w h bytes, planar 4:2:0 (Y, then U and
// V of (w/2) x (h/2)). A step that needs even sizes leaves an odd last row or column unwritten.
#pragma once

#include <cstdint>

#include "codec/camera/still/still_context.h"

namespace norvex::still {

// Grey BGR24 from the two luma sites of every component cell.
void MosaicToGrey(PipelineContext* c, uint8_t* dst, const uint8_t* cells);
// GRBG mosaic to BGR24; even sizes of at least 4.
void DemosaicGRBG(PipelineContext* c, uint8_t* dst, const uint8_t* mosaic);
// The same bytes from the per-site kernels alone (the reference of the vector form).
void DemosaicGRBGPlain(PipelineContext* c, uint8_t* dst, const uint8_t* mosaic);
void RgbToYuv420(PipelineContext* c, uint8_t* dst, const uint8_t* src);
void Yuv420ToRgb(PipelineContext* c, uint8_t* dst, const uint8_t* src);
// Cored high-pass sharpening of the Y plane of a 4:2:0 picture, in place.
void SharpenLuma(PipelineContext* c, uint8_t* picture, int32_t gain, int32_t threshold);
// Y copied, U and V smoothed.
void SmoothChroma(PipelineContext* c, uint8_t* dst, const uint8_t* src);

// The built-in tone curve into gammaCurve.
void SelectGammaCurve(PipelineContext* c);
extern const uint8_t StillGammaCurve[256];
// sceneFlag and redOverBlue from the mosaic's red and blue means and the sensor word.
void AnalyseMosaic(PipelineContext* c, const uint8_t* mosaic);
// Tone curve, exposure stretch, colour-cast tests and grey-world balance in place; sets lumaMean.
void GammaExposureWhiteBalance(PipelineContext* c, uint8_t* picture);
// The grey-world gains in 20-bit fixed point (B, G, R) from lumaSum and the channel sums.
void WhiteBalanceGains(uint32_t sceneFlag, uint64_t lumaSum, const uint64_t sums[3], uint32_t gains[3]);
void AutoLevels(PipelineContext* c, uint8_t* picture);
void ApplySaturation(PipelineContext* c, uint8_t* picture);

// The full GRBG mosaic (w x h) from the reduced raw form (3 w h / 4 bytes); even sizes of at least 4.
void ExpandReducedRaw(uint8_t* output, const uint8_t* source, uint32_t width, uint32_t height);
// Each 2x2 component cell (Y1 Cb / Cr Y2) to a GRBG mosaic cell.
void ComponentsToMosaic(PipelineContext* c, uint8_t* output, const uint8_t* cells);

}  // namespace norvex::still
