/*
 * Reads the request and parameter records, and writes the stats record, as little-endian fields at
 * fixed byte offsets, one byte at a time.
 */
#include "codec/camera/still/still_records.h"

namespace norvex::still {

namespace {
// p[3] is widened before its 24-bit shift so that a byte above 0x7F cannot reach int's sign bit.
// The bytes 01 02 03 04 give 0x04030201.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}  // namespace

RequestFields ReadRequest(const uint8_t* r) {
  return {U32(r + kRequestType), U32(r + kRequestWidth), U32(r + kRequestHeight), U32(r + kRequestSourceLength),
          U32(r + kRequestSensorWord)};
}

ParamsFields ReadParams(const uint8_t* p) {
  return {U32(p + kParamsSaturationEnable), U16(p + kParamsGammaLevel), U16(p + kParamsColourOn),
          U32(p + kParamsAutoLevels)};
}

void WriteStats(uint8_t* stats, uint32_t lumaMean) {
  for (int i = 0; i < kStatsSize; ++i) stats[i] = 0;
  // Low byte first: a mean of 300 is stored as 2C 01.
  stats[kStatsLumaMean] = static_cast<uint8_t>(lumaMean);
  stats[kStatsLumaMean + 1] = static_cast<uint8_t>(lumaMean >> 8);
}

}  // namespace norvex::still
