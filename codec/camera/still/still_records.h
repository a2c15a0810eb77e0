// The caller's records of the still-image exports, read and written byte by byte at their offsets
// (little-endian), so that no caller buffer is taken as a C++ object.
#pragma once

#include <cstdint>

namespace norvex::still {

struct RequestFields {
  uint32_t type, width, height, sourceLength, sensorWord;
};
struct ParamsFields {
  uint32_t saturationEnable;
  uint16_t gammaLevel, colourOn;
  uint32_t autoLevels;
};

// Offsets of the fields read and written.
constexpr int kRequestType = 0, kRequestWidth = 4, kRequestHeight = 8, kRequestSourceLength = 12,
              kRequestSensorWord = 16;
constexpr int kParamsSaturationEnable = 24, kParamsGammaLevel = 32, kParamsColourOn = 40, kParamsAutoLevels = 44;
constexpr int kStatsLumaMean = 0, kStatsSize = 12;

RequestFields ReadRequest(const uint8_t* request);
ParamsFields ReadParams(const uint8_t* params);
// Zeroes the 12 bytes of FrameStats and stores lumaMean (its low 16 bits).
void WriteStats(uint8_t* stats, uint32_t lumaMean);

}  // namespace norvex::still
