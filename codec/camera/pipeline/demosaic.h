// Bayer mosaic to BGR24: the edge-directed demosaic (high quality) and the one-sided bilinear one.
// bayerPhase names the top-left 2x2 cell: 0 G R / B G, 1 R G / G B, 2 B G / G R, 3 G B / R G; any
// other phase, or a width or height that is odd or below 4, writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// The row kernel family of the two demosaics. rbColor is the output byte of the row's red or blue
// sites (0 B, 2 R); greenEven whether its even columns are green.
struct DemosaicKernels {
  // Sites x = 2 .. width - 3 of an inner row of the edge-directed demosaic (two rows above and below
  // readable).
  void (*edgeDirectedRow)(uint8_t* out, const uint8_t* row, size_t width, int rbColor, bool greenEven);
  // Sites x = 1 .. width - 2 of a row of the one-sided rule with its reference row.
  void (*bilinearRow)(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t width, int rbColor, bool greenEven);
};
DemosaicKernels DemosaicKernelsFor(uint32_t features);
extern DemosaicKernels DemosaicDsp;  // filled from CpuFeatures() at start-up
void InitDemosaicKernels();

// The two kernels read the 5x5 neighbourhood of centre (rows of width samples).
struct GreenSiteColors {
  uint8_t green, horizontal, vertical;
};
struct RedBlueSiteColors {
  uint8_t own, green, opposite;
};
GreenSiteColors InterpolateAtGreen(const uint8_t* centre, int32_t width, const QJPGDecoder* decoder);
RedBlueSiteColors InterpolateAtRedBlue(const uint8_t* centre, int32_t width, const QJPGDecoder* decoder);
// The same kernels over given tables: sampleClamp and detailClamp addressed at index 0 (-256..511 and
// -384..383, the detail clamped to -128..128); Detail is int32_t or int16_t.
template <typename Detail>
GreenSiteColors InterpolateAtGreenWith(const uint8_t* centre, int32_t width, const uint8_t* sampleClamp,
                                       const Detail* detailClamp);
template <typename Detail>
RedBlueSiteColors InterpolateAtRedBlueWith(const uint8_t* centre, int32_t width, const uint8_t* sampleClamp,
                                           const Detail* detailClamp);

void DemosaicEdgeDirected(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                          int32_t bayerPhase);
// The same through a given table; the C form (the reference) from the per-site kernels alone.
void DemosaicEdgeDirectedWith(const DemosaicKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst,
                              const uint8_t* src, int32_t width, int32_t height, int32_t bayerPhase);
void DemosaicEdgeDirectedC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                           int32_t bayerPhase);
void DemosaicBilinear(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                      int32_t bayerPhase);
void DemosaicBilinearWith(const DemosaicKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                          int32_t width, int32_t height, int32_t bayerPhase);
void DemosaicBilinearC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                       int32_t bayerPhase);

}  // namespace norvex
