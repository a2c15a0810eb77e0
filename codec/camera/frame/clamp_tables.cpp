#include "codec/camera/frame/clamp_tables.h"

namespace norvex {

namespace {
ClampTableSet gClampTables;
}

const ClampTableSet& ClampTables = gClampTables;

void BuildClampTables() {
  ClampTableSet& t = gClampTables;
  // One pass writes the lower, middle and upper thirds of both tables.
  for (int k = 0; k < 256; ++k) {
    t.SampleClampStore[k] = 0;
    t.SampleClampStore[256 + k] = static_cast<uint8_t>(k);
    t.SampleClampStore[512 + k] = 255;
    t.DetailClampStore[k] = -128;
    t.DetailClampStore[256 + k] = k - 128;  // k = -128..127 kept
    t.DetailClampStore[512 + k] = 128;      // the top value is 128, not 127
  }
}

}  // namespace norvex
