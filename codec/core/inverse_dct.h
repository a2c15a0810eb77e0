// The inverse DCT kernel family. InverseDct8x8 (declared in jpeg_tables.h) runs the form that the
// processor-feature word selected at start-up; every form gives the bytes of the C form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

using InverseDctForm = void (*)(const int32_t in[64], int32_t out[64]);
// The transform with each sample clamped to 0..255 and stored: row i at out + i * stride.
using InverseDctStoreForm = void (*)(const int32_t in[64], uint8_t* out, size_t stride);

struct InverseDctKernels {
  InverseDctForm inverseDct8x8;
  InverseDctStoreForm inverseDctStore8x8;
};

// The table for a feature word (the forms of the highest tier it allows).
InverseDctKernels InverseDctKernelsFor(uint32_t features);
// Filled from CpuFeatures() at start-up; the C forms before that.
extern InverseDctKernels InverseDctDsp;
void InitInverseDctKernels();

void InverseDct8x8C(const int32_t in[64], int32_t out[64]);
void InverseDctStore8x8C(const int32_t in[64], uint8_t* out, size_t stride);

}  // namespace norvex
