// Clamp tables shared by every camera pipeline step, built once at load.
#pragma once

#include <cstdint>

namespace norvex {

struct ClampTableSet {
  // Entry k = -256..511 at SampleClampStore[k + 256]: k clamped to 0..255.
  uint8_t SampleClampStore[768];
  // Entry k = -384..383 at DetailClampStore[k + 384]: k clamped to -128..128.
  int32_t DetailClampStore[768];
};

// Read-only view; only BuildClampTables writes them.
extern const ClampTableSet& ClampTables;

// The tables addressed at k = 0.
inline const uint8_t* SampleClamp() { return ClampTables.SampleClampStore + 256; }
inline const int32_t* DetailClamp() { return ClampTables.DetailClampStore + 384; }

void BuildClampTables();

}  // namespace norvex
