// Camera pipeline steps with fuzzed sizes and settings against buffers of exactly the size each step's
// contract gives; every fast form must give the bytes of its plain form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "codec/camera/camera_matrix.h"
#include "codec/camera/chroma_smooth.h"
#include "codec/camera/clamp_tables.h"
#include "codec/camera/demosaic.h"
#include "codec/camera/mirror_rotate.h"
#include "codec/camera/plane_filter.h"
#include "codec/camera/post_process.h"
#include "codec/camera/tone_curve.h"
#include "codec/camera/upscale.h"
#include "codec/camera/ycc_convert.h"
#include "codec/camera/yuy2_levels.h"

namespace {

using norvex::QJPGDecoder;
using Bytes = std::vector<uint8_t>;

struct Reader {
  const uint8_t* p;
  size_t n;
  uint32_t Word() {  // the next two bytes
    uint32_t v = 0;
    for (int i = 0; i < 2 && n > 0; ++i, ++p, --n) v = v << 8 | *p;
    return v;
  }
  int32_t Small(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Word() % uint32_t(hi - lo + 1)); }
  Bytes Picture(size_t bytes) {  // the remaining input, repeated
    Bytes b(bytes);
    for (size_t i = 0; i < bytes; ++i) b[i] = n > 0 ? p[i % n] : uint8_t(i * 37);
    return b;
  }
};

size_t Positive(int32_t v) { return v > 0 ? size_t(v) : 0; }

void Same(const Bytes& a, const Bytes& b) {
  if (a != b) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int32_t w = in.Small(-2, 72), h = in.Small(-2, 40);
  const int32_t phase = in.Small(-1, 4);
  const uint32_t threshold = in.Word() * (in.Small(0, 1) ? 1u : 40u);
  const uint32_t tone = in.Word() * uint32_t(in.Small(1, 3));
  const uint32_t enhance = uint32_t(in.Small(0, 1));
  const int32_t sw = in.Small(-2, 72), sh = in.Small(-2, 40);
  const size_t W = Positive(w), H = Positive(h), pixels = W * H;

  QJPGDecoder d{};
  d.outputWidth = d.decodeWidth = uint32_t(W);
  d.outputHeight = d.decodeHeight = uint32_t(H);
  d.decodePixels = uint32_t(pixels);
  d.sampleClamp = norvex::SampleClamp();
  d.detailClamp = norvex::DetailClamp();
  d.frameFlags = 2;
  d.toneLevel = tone;
  norvex::BuildToneLut(&d);

  const Bytes plane = in.Picture(pixels), bgr = in.Picture(3 * pixels), yuy2 = in.Picture(2 * pixels);
  const size_t i420Size = pixels + 2 * (W / 2) * (H / 2);
  const Bytes i420 = in.Picture(i420Size);

  using Demosaic = void (*)(const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t);
  using Filter = void (*)(const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t);
  const std::pair<Demosaic, Demosaic> demosaics[] = {{norvex::DemosaicEdgeDirected, norvex::DemosaicEdgeDirectedPlain},
                                                      {norvex::DemosaicBilinear, norvex::DemosaicBilinearPlain}};
  const std::pair<Filter, Filter> filters[] = {{norvex::FilterLumaPlane, norvex::FilterLumaPlanePlain},
                                               {norvex::FilterChromaPlane, norvex::FilterChromaPlanePlain}};
  for (const auto& pair : demosaics) {
    Bytes a(3 * pixels), b(3 * pixels);
    pair.first(&d, a.data(), plane.data(), w, h, phase);
    pair.second(&d, b.data(), plane.data(), w, h, phase);
    Same(a, b);
  }
  for (const auto& pair : filters) {
    Bytes a(pixels), b(pixels);
    pair.first(&d, a.data(), plane.data(), w, h);
    pair.second(&d, b.data(), plane.data(), w, h);
    Same(a, b);
  }
  {
    QJPGDecoder d2 = d;
    d.autoLevelThreshold = d2.autoLevelThreshold = threshold;
    d.colorEnhance = d2.colorEnhance = enhance;
    Bytes a = bgr, b = bgr;
    norvex::PostProcessBGR24(&d, a.data(), w, h);
    norvex::PostProcessBGR24Plain(&d2, b.data(), w, h);
    Same(a, b);
  }
  {
    Bytes out(2 * pixels);
    d.autoLevelThreshold = threshold;
    norvex::AutoLevelsYUY2(&d, out.data(), yuy2.data(), w, h);
    QJPGDecoder up = d;
    up.decodeWidth = uint32_t(Positive(sw));
    up.decodeHeight = uint32_t(Positive(sh));
    const Bytes src = in.Picture(2 * Positive(sw) * Positive(sh));
    norvex::UpscaleYUY2(&up, out.data(), src.data(), w, h);
  }
  {
    Bytes out(3 * pixels), half(3 * (W / 2) * (H / 2)), planar(i420Size);
    norvex::MosaicToBayer(&d, out.data(), plane.data(), w, h);
    norvex::MosaicToBGR24Half(&d, half.data(), plane.data(), w, h);
    norvex::PackedYCbCrToBGR24(&d, out.data(), bgr.data(), w, h);
    norvex::BGR24ToI420(&d, planar.data(), bgr.data(), w, h);
    norvex::I420ToBGR24(&d, out.data(), i420.data(), w, h);
    norvex::YUY2ToBGR24(&d, out.data(), yuy2.data(), w, h);
    norvex::YUV444ToBGR24(&d, out.data(), bgr.data(), w, h);
    norvex::YUY2ToI420(planar.data(), yuy2.data(), w, h);
    norvex::SmoothChromaI420(&d, planar.data(), i420.data(), w, h);
    norvex::MirrorBGR24(out.data(), w, h);
    Bytes turn = yuy2;
    norvex::MirrorYUY2(turn.data(), w, h);
    norvex::RotateYUY2(turn.data(), w, h);
  }
  return 0;
}
