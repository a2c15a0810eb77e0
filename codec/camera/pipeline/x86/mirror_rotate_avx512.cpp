// AVX-512 (BW, VBMI) BGR24 row mirror: blocks of up to 21 pixels (63 bytes), each reversed by one byte
// permute.
#include "codec/camera/pipeline/x86/mirror_rotate_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

constexpr size_t kBlock = 21;

// Byte 3i + c of a block of kBlock pixels takes byte 3(kBlock - 1 - i) + c.
struct FullIndex {
  alignas(64) uint8_t bytes[64];
  constexpr FullIndex() : bytes() {
    for (size_t p = 0; p < 3 * kBlock; ++p) bytes[p] = static_cast<uint8_t>(3 * (kBlock - 1 - p / 3) + p % 3);
  }
};
constexpr FullIndex kFullIndex;

// The same for a block of k pixels: each index 3(kBlock - k) lower.
NORVEX_AVX512 __m512i ReverseIndex(size_t k) {
  return _mm512_sub_epi8(_mm512_load_si512(kFullIndex.bytes), _mm512_set1_epi8(static_cast<char>(3 * (kBlock - k))));
}

NORVEX_AVX512 __mmask64 BlockMask(size_t k) { return (__mmask64{1} << (3 * k)) - 1; }

// Blocks of k pixels at a and b (apart) exchanged, each reversed.
NORVEX_AVX512 void SwapBlocks(uint8_t* a, uint8_t* b, __m512i index, __mmask64 mask) {
  const __m512i x = _mm512_maskz_loadu_epi8(mask, a), y = _mm512_maskz_loadu_epi8(mask, b);
  _mm512_mask_storeu_epi8(a, mask, _mm512_maskz_permutexvar_epi8(mask, index, y));
  _mm512_mask_storeu_epi8(b, mask, _mm512_maskz_permutexvar_epi8(mask, index, x));
}

// In place, blocks from both ends exchanged: for rows too wide for the copy below.
NORVEX_AVX512 void MirrorInPlace(uint8_t* row, size_t width) {
  const __m512i full = ReverseIndex(kBlock);
  const __mmask64 fullMask = BlockMask(kBlock);
  size_t l = 0, r = width;  // pixels l .. r - 1 are left to reverse
  for (; r - l >= 2 * kBlock; l += kBlock, r -= kBlock) SwapBlocks(row + 3 * l, row + 3 * (r - kBlock), full, fullMask);
  const size_t m = r - l;
  if (m > kBlock) {
    const size_t k = m / 2;  // an odd middle pixel stays
    SwapBlocks(row + 3 * l, row + 3 * (r - k), ReverseIndex(k), BlockMask(k));
  } else if (m >= 2) {
    const __mmask64 mask = BlockMask(m);
    const __m512i x = _mm512_maskz_loadu_epi8(mask, row + 3 * l);
    _mm512_mask_storeu_epi8(row + 3 * l, mask, _mm512_maskz_permutexvar_epi8(mask, ReverseIndex(m), x));
  }
}

constexpr size_t kCopyWidth = 1024;

}  // namespace

// Rows up to kCopyWidth pixels are copied aside and written front to back in whole 64-byte stores (each
// one's last byte rewritten by the next store), the last block of 1 to 21 pixels by a masked store.
NORVEX_AVX512_ATTR void MirrorBGR24RowAvx512(uint8_t* row, size_t width) {
  if (width > kCopyWidth) {
    MirrorInPlace(row, width);
    return;
  }
  alignas(64) uint8_t copy[3 * kCopyWidth + 64];  // one byte past the row is read
  std::memcpy(copy, row, 3 * width);
  const __m512i full = ReverseIndex(kBlock);
  size_t x = 0;  // output pixel
  for (; x + kBlock < width; x += kBlock) {
    const __m512i in = _mm512_loadu_si512(copy + 3 * (width - x - kBlock));
    _mm512_storeu_si512(row + 3 * x, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, full, in));
  }
  const size_t k = width - x;
  const __mmask64 mask = BlockMask(k);
  const __m512i in = _mm512_maskz_loadu_epi8(mask, copy);
  _mm512_mask_storeu_epi8(row + 3 * x, mask, _mm512_maskz_permutexvar_epi8(mask, ReverseIndex(k), in));
}

}  // namespace norvex

#endif  // __x86_64__
