/*
 * Fills the two clamp tables of the context. Callers reach them through SampleClamp and
 * SignedClamp, which already apply the index offsets.
 */
#include "codec/camera/still/still_context.h"

namespace norvex::still {

void BuildClampTables(PipelineContext* c) {
  for (int k = -256; k < 512; ++k) c->sampleClampStore[k + 256] = static_cast<uint8_t>(k < 0 ? 0 : k > 255 ? 255 : k);
  // 128, not 127, from 128 up.
  for (int k = -384; k < 384; ++k)
    c->signedClampStore[k + 384] = static_cast<int16_t>(k < -128 ? -128 : k > 127 ? 128 : k);
}

}  // namespace norvex::still
