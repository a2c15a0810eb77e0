/*
 * C forms of the block store kernels, and the choice of forms that fill BlockStoreDsp. StoreBlockC
 * and FillBlockC send common steps to template instances whose step is a constant, and any other
 * step to the instance that reads the step at run time. The in-group C forms ignore the phase and
 * write only their own bytes. BlockStoreKernelsFor starts from the all-C table and lets each
 * feature bit replace the members it has forms for. InitBlockStoreKernels stores that result for
 * CpuFeatures().
 */
#include "codec/core/block_store.h"

#include "codec/core/cpu_features.h"
#include "codec/core/x86/block_store_x86.h"

namespace norvex {

namespace {

inline uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Constant steps get loops of their own.
template <size_t kStep>
void StoreStep(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep) {
  const size_t s = kStep ? kStep : step;
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    for (int c = 0; c < 8; ++c) destination[c * s] = Clamp(samples[8 * r + c]);
  }
}

template <size_t kStep>
void FillStep(uint8_t value, uint8_t* destination, size_t step, size_t rowStep) {
  const size_t s = kStep ? kStep : step;
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    for (size_t c = 0; c < 8; ++c) destination[c * s] = value;
  }
}

void Store8x8C(const int32_t samples[64], uint8_t* destination, size_t rowStep) {
  StoreStep<1>(samples, destination, 1, rowStep);
}
// The phase is unused here: only every step-th byte from destination is written, so the group's
// other bytes keep their values.
void StoreInGroupC(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep, size_t) {
  StoreBlockC(samples, destination, step, rowStep);
}
void FillInGroupC(uint8_t value, uint8_t* destination, size_t step, size_t rowStep, size_t) {
  FillBlockC(value, destination, step, rowStep);
}

void StoreAlternateC(const uint8_t a[64], const uint8_t b[64], uint8_t* destination, size_t rowStep) {
  StoreBytesC(a, destination, 2, rowStep);
  StoreBytesC(b, destination + 1, 2, rowStep);
}

void StoreYuy2C(const uint8_t y0[64], const uint8_t y1[64], const uint8_t cb[64], const uint8_t cr[64],
                uint8_t* destination, size_t rowStep) {
  // Each 32-byte row holds four bytes per two pixels, Y Cb Y Cr. For c = 3, y0 goes to byte 6, y1
  // to byte 22, cb to byte 13 and cr to byte 15.
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    for (int c = 0; c < 8; ++c) {
      destination[2 * c] = y0[8 * r + c];
      destination[16 + 2 * c] = y1[8 * r + c];
      destination[4 * c + 1] = cb[8 * r + c];
      destination[4 * c + 3] = cr[8 * r + c];
    }
  }
}

void StorePacked3C(const uint8_t a[64], const uint8_t b[64], const uint8_t c[64], uint8_t* destination,
                   size_t rowStep) {
  StoreBytesC(a, destination, 3, rowStep);
  StoreBytesC(b, destination + 1, 3, rowStep);
  StoreBytesC(c, destination + 2, 3, rowStep);
}

}  // namespace

void StoreBytesC(const uint8_t bytes[64], uint8_t* destination, size_t step, size_t rowStep) {
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    for (size_t c = 0; c < 8; ++c) destination[c * step] = bytes[8 * r + c];
  }
}

void StoreBlockC(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep) {
  switch (step) {
    case 1:
      return StoreStep<1>(samples, destination, step, rowStep);
    case 2:
      return StoreStep<2>(samples, destination, step, rowStep);
    case 3:
      return StoreStep<3>(samples, destination, step, rowStep);
    case 4:
      return StoreStep<4>(samples, destination, step, rowStep);
    default:
      return StoreStep<0>(samples, destination, step, rowStep);
  }
}

void FillBlockC(uint8_t value, uint8_t* destination, size_t step, size_t rowStep) {
  switch (step) {
    case 1:
      return FillStep<1>(value, destination, step, rowStep);
    case 3:
      return FillStep<3>(value, destination, step, rowStep);
    default:
      return FillStep<0>(value, destination, step, rowStep);
  }
}

BlockStoreKernels BlockStoreKernelsFor(uint32_t features) {
  BlockStoreKernels k{Store8x8C, StoreInGroupC, FillInGroupC, StoreAlternateC, StoreYuy2C, StorePacked3C};
#if defined(__x86_64__)
  // SSE2 has no packed three-byte form, so StorePacked3C stays until AVX2 replaces it. AVX-512
  // replaces only storeInGroup.
  if (features & kCpuSse2) {
    k = {Store8x8Sse2, StoreInGroupSse2, FillInGroupSse2, StoreAlternateSse2, StoreYuy2Sse2, StorePacked3C};
  }
  if (features & kCpuAvx2) k.storePacked3 = StorePacked3Avx2;
  if (features & kCpuAvx512) k.storeInGroup = StoreInGroupAvx512;
#endif
  (void)features;
  return k;
}

// Holds the C forms until InitBlockStoreKernels runs, so a call before start-up still goes through
// the C kernels.
BlockStoreKernels BlockStoreDsp = {Store8x8C, StoreInGroupC, FillInGroupC, StoreAlternateC, StoreYuy2C, StorePacked3C};

void InitBlockStoreKernels() { BlockStoreDsp = BlockStoreKernelsFor(CpuFeatures()); }

}  // namespace norvex
