// Camera pipeline steps with fuzzed sizes and settings against buffers of exactly the size each step's
// contract gives; every fast form must give the bytes of its plain form.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/pipeline/camera_matrix.h"
#include "codec/camera/pipeline/chroma_smooth.h"
#include "codec/camera/pipeline/demosaic.h"
#include "codec/camera/pipeline/mirror_rotate.h"
#include "codec/camera/pipeline/plane_filter.h"
#include "codec/camera/pipeline/post_process.h"
#include "codec/camera/pipeline/tone_curve.h"
#include "codec/camera/pipeline/upscale.h"
#include "codec/camera/pipeline/ycc_convert.h"
#include "codec/camera/pipeline/yuy2_levels.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::camera_steps {
namespace {

using norvex::QJPGDecoder;
using Bytes = std::vector<uint8_t>;

// bytes of picture: the input that is left, repeated (a fixed pattern when none is left).
Bytes Picture(const FuzzInput& in, size_t bytes) {
  // Each byte is read at i modulo Left() without consuming input, so the bytes that are left
  // repeat. With three bytes left, the picture is d0 d1 d2 d0 d1 and so on. With none left, byte 7
  // is 7*37 = 259, which truncates to 3.
  Bytes b(bytes);
  for (size_t i = 0; i < bytes; ++i) b[i] = in.Left() > 0 ? in.Data()[i % in.Left()] : uint8_t(i * 37);
  return b;
}

// Zero and negative sizes become 0, so buffers get no bytes while the raw w and h, possibly -2,
// still reach every step.
size_t Positive(int32_t v) { return v > 0 ? size_t(v) : 0; }

}  // namespace

inline void Run(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  // Each size is two bytes taken modulo the range width, plus lo. For example, 0x0100 = 256 gives
  // 256 % 75 = 31, and 31 - 2 = 29.
  const int32_t w = in.Range(-2, 72), h = in.Range(-2, 40);
  const int32_t phase = in.Range(-1, 4);
  // A two-byte value, optionally scaled by 40; at most 65535 * 40 = 2621400, which fits in uint32.
  const uint32_t threshold = in.Bytes(2) * (in.Range(0, 1) ? 1u : 40u);
  const uint32_t tone = in.Bytes(2) * uint32_t(in.Range(1, 3));
  const uint32_t enhance = uint32_t(in.Range(0, 1));
  const int32_t sw = in.Range(-2, 72), sh = in.Range(-2, 40);
  const size_t W = Positive(w), H = Positive(h), pixels = W * H;

  QJPGDecoder d{};
  d.outputWidth = d.decodeWidth = uint32_t(W);
  d.outputHeight = d.decodeHeight = uint32_t(H);
  d.decodePixels = uint32_t(pixels);
  d.sampleClamp = norvex::SampleClamp();
  d.detailClamp = norvex::DetailClamp();
  d.frameFlags = 2;
  d.toneLevel = tone;
  // The tone table is built from toneLevel, so toneLevel must be set first. Every step below sees
  // the same table.
  norvex::BuildToneLut(&d);

  // Picture does not consume input, so all these pictures begin with the same leftover bytes.
  const Bytes plane = Picture(in, pixels), bgr = Picture(in, 3 * pixels), yuy2 = Picture(in, 2 * pixels);
  // Luma plus two chroma planes of half size, rounded down. For W = 5 and H = 3 this is 15 + 2*2*1
  // = 19.
  const size_t i420Size = pixels + 2 * (W / 2) * (H / 2);
  const Bytes i420 = Picture(in, i420Size);

  using Demosaic = void (*)(const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t);
  using Filter = void (*)(const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t);
  const std::pair<Demosaic, Demosaic> demosaics[] = {{norvex::DemosaicEdgeDirected, norvex::DemosaicEdgeDirectedC},
                                                     {norvex::DemosaicBilinear, norvex::DemosaicBilinearC}};
  const std::pair<Filter, Filter> filters[] = {{norvex::FilterLumaPlane, norvex::FilterLumaPlaneC},
                                               {norvex::FilterChromaPlane, norvex::FilterChromaPlaneC}};
  // The fast and plain forms write separate buffers from the same mosaic plane and must give equal
  // bytes.
  for (const auto& pair : demosaics) {
    Bytes a(3 * pixels), b(3 * pixels);
    pair.first(&d, a.data(), plane.data(), w, h, phase);
    pair.second(&d, b.data(), plane.data(), w, h, phase);
    FUZZ_CHECK(a == b);
  }
  for (const auto& pair : filters) {
    Bytes a(pixels), b(pixels);
    pair.first(&d, a.data(), plane.data(), w, h);
    pair.second(&d, b.data(), plane.data(), w, h);
    FUZZ_CHECK(a == b);
  }
  {
    // The plain form works on a copy of the decoder record. The record's settings and levelSums
    // are compared afterwards, so both forms must update the record the same way.
    QJPGDecoder d2 = d;
    d.autoLevelThreshold = d2.autoLevelThreshold = threshold;
    d.colorEnhance = d2.colorEnhance = enhance;
    Bytes a = bgr, b = bgr;
    norvex::PostProcessBGR24(&d, a.data(), w, h);
    norvex::PostProcessBGR24Plain(&d2, b.data(), w, h);
    FUZZ_CHECK(a == b);
    FUZZ_CHECK(d.autoLevelThreshold == d2.autoLevelThreshold && d.colorEnhance == d2.colorEnhance);
    FUZZ_CHECK(std::memcmp(d.levelSums, d2.levelSums, sizeof(d.levelSums)) == 0);
  }
  {
    Bytes out(2 * pixels);
    // The threshold is set again because the post-processing block above may change d's copy.
    d.autoLevelThreshold = threshold;
    norvex::AutoLevelsYUY2(&d, out.data(), yuy2.data(), w, h);
    // The upscale's source size comes from sw and sh, independent of the w by h output, and its
    // source picture is sized to match.
    QJPGDecoder up = d;
    up.decodeWidth = uint32_t(Positive(sw));
    up.decodeHeight = uint32_t(Positive(sh));
    const Bytes src = Picture(in, 2 * Positive(sw) * Positive(sh));
    norvex::UpscaleYUY2(&up, out.data(), src.data(), w, h);
  }
  {
    // These steps' outputs are not compared. Each buffer is sized by its step's contract, and the
    // half-size picture is 3*(W/2)*(H/2) bytes.
    Bytes out(3 * pixels), half(3 * (W / 2) * (H / 2)), planar(i420Size);
    norvex::MosaicToBayer(&d, out.data(), plane.data(), w, h);
    norvex::MosaicToBGR24Half(&d, half.data(), plane.data(), w, h);
    norvex::PackedYCbCrToBGR24(&d, out.data(), bgr.data(), w, h);
    norvex::BGR24ToI420(&d, planar.data(), bgr.data(), w, h);
    Bytes fast(3 * pixels), plain(3 * pixels);
    norvex::I420ToBGR24(&d, fast.data(), i420.data(), w, h);
    norvex::I420ToBGR24C(&d, plain.data(), i420.data(), w, h);
    FUZZ_CHECK(fast == plain);
    norvex::YUY2ToBGR24(&d, fast.data(), yuy2.data(), w, h);
    norvex::YUY2ToBGR24C(&d, plain.data(), yuy2.data(), w, h);
    FUZZ_CHECK(fast == plain);
    norvex::YUV444ToBGR24(&d, out.data(), bgr.data(), w, h);
    norvex::YUY2ToI420(planar.data(), yuy2.data(), w, h);
    // YUY2ToI420 has just rewritten planar, so both smoothing forms start from identical
    // destination bytes.
    Bytes smoothed = planar;
    norvex::SmoothChromaI420(&d, planar.data(), i420.data(), w, h);
    norvex::SmoothChromaI420C(&d, smoothed.data(), i420.data(), w, h);
    FUZZ_CHECK(planar == smoothed);
    // Mirroring and rotation work in place on their buffers.
    norvex::MirrorBGR24(out.data(), w, h);
    Bytes turn = yuy2;
    norvex::MirrorYUY2(turn.data(), w, h);
    norvex::RotateYUY2(turn.data(), w, h);
  }
}

}  // namespace norvex::fuzz::camera_steps
