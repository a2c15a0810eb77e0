// 5x5 filters of one 8-bit plane: smoothing plus cored detail for luma, smoothing for chroma.
// The outer two rows and columns are copied unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// The filters' kernel family: samples x = 2 .. width - 3 of every inner row (rows 2 .. height - 3 of a
// plane at least 5 x 5) for the luma filter (detail) or the chroma one.
struct PlaneFilterKernels {
  void (*filterRows)(uint8_t* dst, const uint8_t* src, size_t width, size_t height, bool detail);
};
PlaneFilterKernels PlaneFilterKernelsFor(uint32_t features);
extern PlaneFilterKernels PlaneFilterDsp;  // filled from CpuFeatures() at start-up
void InitPlaneFilterKernels();

void FilterLumaPlane(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void FilterChromaPlane(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// The same through a given table; the C forms (the references) through the C table.
void FilterLumaPlaneWith(const PlaneFilterKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst,
                         const uint8_t* src, int32_t width, int32_t height);
void FilterChromaPlaneWith(const PlaneFilterKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst,
                           const uint8_t* src, int32_t width, int32_t height);
void FilterLumaPlaneC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void FilterChromaPlaneC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

}  // namespace norvex
