// 16-bit linear PCM to 8-bit mu-law bytes through one 65,536-entry table built at load.
#pragma once

#include <cstdint>

namespace norvex {

// Indexed by the sample's bit pattern as an unsigned 16-bit number (0xFFFF is the sample -1).
extern uint8_t MuLawTable[65536];

// Fills MuLawTable; run once by DllMain.
void BuildMuLawTable();

}  // namespace norvex
