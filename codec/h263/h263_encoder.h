// The H.263 encoder behind H263Open, H263Compress and H263Close.
#pragma once

#include <cstdint>

#include "codec/h263/h263_encoder_state.h"
#include "platform/win32.h"

namespace norvex::h263 {

// Results of H263Open other than a state.
constexpr intptr_t kH263OpenBadLayout = -1;
constexpr intptr_t kH263OpenFailed = -2;

void H263Rgb24ToI420(H263EncoderState& s, const uint8_t* bgr, FramePlanes& frame);
void H263Yuy2ToI420(H263EncoderState& s, const uint8_t* yuy2, FramePlanes& frame);
void PrefilterLuma(uint8_t* y, int32_t width, int32_t height);
void EncodeIntraPicture(H263EncoderState& s);
void EncodeInterPicture(H263EncoderState& s);

// The reconstruction of the last coded picture: Y, then Cb at W x H, then Cr at 5WH/4.
const uint8_t* H263EncoderReconstruction(const H263EncoderState& s);

}  // namespace norvex::h263
