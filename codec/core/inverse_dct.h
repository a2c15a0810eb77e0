// The inverse DCT kernel family. InverseDct8x8 (declared in jpeg_tables.h) runs the form that the
// processor-feature word selected at start-up; every form gives the bytes of the C form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

using InverseDctForm = void (*)(const int32_t in[64], int32_t out[64]);
// The transform with each sample clamped to 0..255 and stored: row i at out + i * stride.
using InverseDctStoreForm = void (*)(const int32_t in[64], uint8_t* out, size_t stride);

// Two blocks transformed and stored: a at outA, b at outB (the store form on each).
using InverseDctPairStoreForm = void (*)(const int32_t a[64], uint8_t* outA, size_t strideA, const int32_t b[64],
                                         uint8_t* outB, size_t strideB);

struct InverseDctKernels {
  InverseDctForm inverseDct8x8;
  InverseDctStoreForm inverseDctStore8x8;
  InverseDctPairStoreForm inverseDctStore8x8Pair;
  // The pair form for two blocks coded only within their 4 x 4 corner (every coefficient outside the
  // first four rows and columns zero, as for blocks coded up to zig-zag position kCornerLast).
  InverseDctPairStoreForm inverseDctStore8x8PairCorner;
};

constexpr int32_t kCornerLast = 9;

// The table for a feature word (the forms of the highest tier it allows).
InverseDctKernels InverseDctKernelsFor(uint32_t features);
// Filled from CpuFeatures() at start-up; the C forms before that.
extern InverseDctKernels InverseDctDsp;
void InitInverseDctKernels();

void InverseDct8x8C(const int32_t in[64], int32_t out[64]);
void InverseDctStore8x8C(const int32_t in[64], uint8_t* out, size_t stride);
void InverseDctStore8x8PairC(const int32_t a[64], uint8_t* outA, size_t strideA, const int32_t b[64], uint8_t* outB,
                             size_t strideB);

// Every step of the transform fits 16 bits for a block whose coefficients' absolute values sum to at
// most this (the largest gain from one coefficient to any step is 3.922, the shifts add at most 43).
constexpr int32_t kInverseDct16Limit = 8192;
bool InverseDct16Fits(const int32_t in[64]);

}  // namespace norvex
