// 6/5 enlargement of a YUY2 picture: every 5 source samples give 6 across, every 5 source rows 6 down.
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// One channel: the samples are step bytes apart (2 for luma, 4 for one chroma channel) in rows of
// sourceSamples x step bytes (source) and outputSamples x step bytes (output). Exactly outputRows rows
// are written; a source row or column past the source takes the last one. Output samples past the
// last whole group of 6 other than a remainder of 2 or 4 keep what dst held.
void UpscaleLuma(uint8_t* dst, const uint8_t* src, int32_t sourceSamples, int32_t sourceRows, int32_t outputSamples,
                 int32_t outputRows);
void UpscaleChroma(uint8_t* dst, const uint8_t* src, int32_t sourceSamples, int32_t sourceRows, int32_t outputSamples,
                   int32_t outputRows);

// dst (width x height YUY2) from src, a YUY2 picture of decoder->decodeWidth x decodeHeight.
void UpscaleYUY2(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

}  // namespace norvex
