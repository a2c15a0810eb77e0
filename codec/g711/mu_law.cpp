/*
 * Builds the 65,536-entry mu-law table from the sample rule, converts buffers through it, and
 * picks the conversion form from the processor-feature word. BuildMuLawTable must run before any
 * conversion reads the table, and InitG711Kernels sets the form in G711Dsp that G711Compress
 * calls.
 */
#include "codec/g711/mu_law.h"

#include "codec/core/cpu_features.h"
#include "codec/norvex.h"

namespace norvex {

uint8_t MuLawTable[65536];

namespace {

// The mu-law byte of one sample.
uint8_t MuLawCode(int16_t sample) {
  const int32_t x = sample;
  int32_t m = x < 0 ? -x : x;
  // 32635 + 132 = 32767, so v stays within 15 bits and the segment stays at most 7.
  if (m > 32635) m = 32635;
  int32_t segment, step;
  if (m <= 123) {
    // The lowest segment steps by m / 8, without the +4 of the biased form.
    segment = 0;
    step = m / 8;
  } else {
    const int32_t v = m + 132;
    int32_t top = 15;
    while ((v >> top) == 0) --top;
    segment = top - 7;
    step = (v >> (segment + 3)) - 16;
  }
  const int32_t code = 127 - (16 * segment + step);
  return static_cast<uint8_t>(x >= 0 ? code + 128 : code);
}

}  // namespace

void BuildMuLawTable() {
  for (uint32_t i = 0; i < 65536; ++i) MuLawTable[i] = MuLawCode(static_cast<int16_t>(static_cast<uint16_t>(i)));
}

void MuLawC(uint8_t* dst, const int16_t* src, int32_t count) {
  for (int32_t i = 0; i < count; ++i) dst[i] = MuLawTable[static_cast<uint16_t>(src[i])];
}

G711Kernels G711KernelsFor(uint32_t features) {
  G711Kernels k{MuLawC};
#if defined(__x86_64__)
  if (features & kCpuAvx2) k.muLaw = MuLawAvx2;
  if (features & kCpuAvx512) k.muLaw = MuLawAvx512;
#endif
  (void)features;
  return k;
}

G711Kernels G711Dsp = {MuLawC};

void InitG711Kernels() { G711Dsp = G711KernelsFor(CpuFeatures()); }

}  // namespace norvex

extern "C" void NORVEX_API G711Compress(uint8_t* dst, const int16_t* src, int32_t count) {
  norvex::G711Dsp.muLaw(dst, src, count);
}
