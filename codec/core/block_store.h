// The block store kernel family: 64 samples of an 8x8 block into bytes, each clamped to 0..255,
// step bytes between horizontal neighbours and rowStep between rows. The forms the processor-feature
// word selected at start-up sit in BlockStoreDsp; every form gives the bytes of the C form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

struct BlockStoreKernels {
  // step 1: rows of eight bytes.
  void (*store8x8)(const int32_t samples[64], uint8_t* destination, size_t rowStep);
  // The sample is byte phase (< step) of a group of step bytes (2 or 4) whose every row of 8 x step
  // bytes, from destination - phase, the caller owns: the group's other bytes may be read and written
  // back unchanged, so whole rows move at once.
  void (*storeInGroup)(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep, size_t phase);
  void (*fillInGroup)(uint8_t value, uint8_t* destination, size_t step, size_t rowStep, size_t phase);
  // Whole MCUs from blocks already clamped to bytes (8 rows of 8 each); every byte of the MCU's rows is
  // written. Two blocks in alternate bytes: a in the even ones, b in the odd (16 bytes a row).
  void (*storeAlternate)(const uint8_t a[64], const uint8_t b[64], uint8_t* destination, size_t rowStep);
  // YUY2: two luma blocks side by side with their Cb and Cr blocks (32 bytes a row).
  void (*storeYuy2)(const uint8_t y0[64], const uint8_t y1[64], const uint8_t cb[64], const uint8_t cr[64],
                    uint8_t* destination, size_t rowStep);
  // Packed three-byte pixels: a, b, c in bytes 0, 1, 2 of each (24 bytes a row).
  void (*storePacked3)(const uint8_t a[64], const uint8_t b[64], const uint8_t c[64], uint8_t* destination,
                       size_t rowStep);
};

BlockStoreKernels BlockStoreKernelsFor(uint32_t features);
extern BlockStoreKernels BlockStoreDsp;
void InitBlockStoreKernels();

// Any step, the C form.
void StoreBlockC(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep);
void FillBlockC(uint8_t value, uint8_t* destination, size_t step, size_t rowStep);
// A block already clamped to bytes (8 rows of 8) into every step-th byte, any step.
void StoreBytesC(const uint8_t bytes[64], uint8_t* destination, size_t step, size_t rowStep);

inline void StoreBlock8x8(const int32_t samples[64], uint8_t* destination, size_t rowStep) {
  BlockStoreDsp.store8x8(samples, destination, rowStep);
}

}  // namespace norvex
