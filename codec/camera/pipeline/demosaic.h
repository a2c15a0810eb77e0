// Bayer mosaic to BGR24: the edge-directed demosaic (high quality) and the one-sided bilinear one.
// bayerPhase names the top-left 2x2 cell: 0 G R / B G, 1 R G / G B, 2 B G / G R, 3 G B / R G; any
// other phase, or a width or height that is odd or below 4, writes nothing.
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// The two kernels read the 5x5 neighbourhood of centre (rows of width samples).
struct GreenSiteColors {
  uint8_t green, horizontal, vertical;
};
struct RedBlueSiteColors {
  uint8_t own, green, opposite;
};
GreenSiteColors InterpolateAtGreen(const uint8_t* centre, int32_t width, const QJPGDecoder* decoder);
RedBlueSiteColors InterpolateAtRedBlue(const uint8_t* centre, int32_t width, const QJPGDecoder* decoder);

void DemosaicEdgeDirected(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                          int32_t bayerPhase);
// The same bytes from the per-site kernels alone (the reference of the vector form).
void DemosaicEdgeDirectedPlain(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width,
                               int32_t height, int32_t bayerPhase);
void DemosaicBilinear(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                      int32_t bayerPhase);
void DemosaicBilinearPlain(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                           int32_t bayerPhase);

}  // namespace norvex
