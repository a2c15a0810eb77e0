// 16-bit linear PCM to 8-bit mu-law bytes through one 65,536-entry table built at load.
#pragma once

#include <cstdint>

namespace norvex {

// Indexed by the sample's bit pattern as an unsigned 16-bit number (0xFFFF is the sample -1).
extern uint8_t MuLawTable[65536];

// Fills MuLawTable; run once by DllMain.
void BuildMuLawTable();

// The G.711 kernel family: count samples to their mu-law bytes. The form the processor-feature word
// selected at start-up sits in G711Dsp; every form gives the bytes of the table.
struct G711Kernels {
  void (*muLaw)(uint8_t* dst, const int16_t* src, int32_t count);
};

G711Kernels G711KernelsFor(uint32_t features);
extern G711Kernels G711Dsp;
void InitG711Kernels();

void MuLawC(uint8_t* dst, const int16_t* src, int32_t count);
#if defined(__x86_64__)
void MuLawAvx2(uint8_t* dst, const int16_t* src, int32_t count);
void MuLawAvx512(uint8_t* dst, const int16_t* src, int32_t count);
#endif

}  // namespace norvex
