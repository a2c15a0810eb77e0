// Camera pipeline steps at 640 x 480, in nanoseconds per pixel, beside memcpy of the step's output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <random>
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

namespace {

using norvex::QJPGDecoder;
// Times camera pipeline kernels on one 640x480 frame and reports nanoseconds per pixel beside
// memcpy of the same number of bytes. Step runs a kernel through one common callable, with a
// decoder from Decoder and a noisy source from Picture; DemosaicStep, Plain and lambdas adapt each
// kernel's own signature to that callable. PostProcess times the in-place BGR24 post-processing
// with a chosen enhancement and level threshold. NsPerPixel sets both counters and counts the
// destination bytes as processed.
constexpr int kW = 640, kH = 480, kPixels = kW * kH;

// A smooth picture with noise: natural enough that the kernels' branches vary.
std::vector<uint8_t> Picture(size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(bytes);
  // Values stay within 0..238, a slow ramp (i/7 modulo 200) plus up to 39 of noise, so no sample
  // wraps.
  for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(((i / 7) % 200) + rng() % 40);
  return p;
}

QJPGDecoder Decoder() {
  QJPGDecoder d{};
  // Output and decode sizes are both 640x480; the UpscaleYUY2 lambda overrides the decode size on
  // each call.
  d.outputWidth = d.decodeWidth = kW;
  d.outputHeight = d.decodeHeight = kH;
  d.decodePixels = kPixels;
  d.sampleClamp = norvex::SampleClamp();
  d.detailClamp = norvex::DetailClamp();
  d.frameFlags = 2;
  d.toneLevel = 2050;
  norvex::BuildToneLut(&d);
  return d;
}

void NsPerPixel(benchmark::State& state, int64_t pixels, int64_t bytes) {
  // With an iteration-invariant rate the value pixels*1e-9 is multiplied by iterations and divided
  // by seconds, and kInvert flips it into nanoseconds per pixel: 307200 pixels in 307.2 us give
  // 1.0.
  state.counters["ns/px"] = benchmark::Counter(
      double(pixels) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The bytes are the destination's, which is what the memcpy rows copy, so their byte rates
  // compare directly.
  state.SetBytesProcessed(state.iterations() * bytes);
}

// step(decoder, dst, src) over a source of srcBytes and a destination of dstBytes.
void Step(benchmark::State& state, size_t srcBytes, size_t dstBytes, int64_t pixels,
          const std::function<void(QJPGDecoder*, uint8_t*, const uint8_t*)>& step) {
  QJPGDecoder d = Decoder();
  const std::vector<uint8_t> src = Picture(srcBytes, 1);
  std::vector<uint8_t> dst(dstBytes);
  for (auto _ : state) {
    step(&d, dst.data(), src.data());
    // DoNotOptimize and ClobberMemory keep the compiler from dropping the kernel's stores as
    // unread.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  NsPerPixel(state, pixels, int64_t(dstBytes));
}

void Memcpy(benchmark::State& state, size_t bytes) {
  const std::vector<uint8_t> src = Picture(bytes, 1);
  std::vector<uint8_t> dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  NsPerPixel(state, kPixels, int64_t(bytes));
}

// Buffer sizes at 640x480: 921600 for BGR24, 614400 for YUY2, 460800 for I420 (a full luma plane
// and two quarter planes) and 307200 for one plane.
constexpr size_t kBgr = 3 * kPixels, kYuy2 = 2 * kPixels, kI420 = kPixels * 3 / 2, kPlane = kPixels;

using PostStep = void (*)(QJPGDecoder*, uint8_t*, int32_t, int32_t);
void PostProcess(benchmark::State& state, PostStep step, bool enhance, uint32_t threshold = 30) {
  QJPGDecoder d = Decoder();
  std::vector<uint8_t> picture = Picture(kBgr, 2);
  for (auto _ : state) {
    // Set on every pass because the step gets the decoder as writable; the picture is processed in
    // place, so each pass works on the previous pass's output.
    d.autoLevelThreshold = threshold;
    d.colorEnhance = enhance;
    step(&d, picture.data(), kW, kH);
    benchmark::DoNotOptimize(picture.data());
    benchmark::ClobberMemory();
  }
  NsPerPixel(state, kPixels, int64_t(kBgr));
}

// Passes the fixed 640x480 size and a final argument of 2 to every demosaic kernel.
template <auto Demosaic>
void DemosaicStep(QJPGDecoder* d, uint8_t* dst, const uint8_t* src) {
  Demosaic(d, dst, src, kW, kH, 2);
}
template <auto Convert>
void Plain(QJPGDecoder* d, uint8_t* dst, const uint8_t* src) {
  Convert(d, dst, src, kW, kH);
}

}  // namespace

// Baselines: one copy of each destination size that the steps below write.
BENCHMARK_CAPTURE(Memcpy, bgr24, kBgr)->Name("Camera/memcpy_bgr24");
BENCHMARK_CAPTURE(Memcpy, yuy2, kYuy2)->Name("Camera/memcpy_yuy2");
BENCHMARK_CAPTURE(Memcpy, plane, kPlane)->Name("Camera/memcpy_plane");
// Demosaic kernels read one plane of kPixels bytes and write BGR24.
BENCHMARK_CAPTURE(Step, edge, kPlane, kBgr, kPixels, DemosaicStep<norvex::DemosaicEdgeDirected>)
    ->Name("Camera/DemosaicEdgeDirected");
BENCHMARK_CAPTURE(Step, edgeplain, kPlane, kBgr, kPixels, DemosaicStep<norvex::DemosaicEdgeDirectedC>)
    ->Name("Camera/DemosaicEdgeDirected_plain");
BENCHMARK_CAPTURE(Step, bilinear, kPlane, kBgr, kPixels, DemosaicStep<norvex::DemosaicBilinear>)
    ->Name("Camera/DemosaicBilinear");
BENCHMARK_CAPTURE(Step, bilinearplain, kPlane, kBgr, kPixels, DemosaicStep<norvex::DemosaicBilinearC>)
    ->Name("Camera/DemosaicBilinear_plain");
// These PostProcess rows run at the default threshold of 30, with and without colour enhancement.
BENCHMARK_CAPTURE(PostProcess, enhance, norvex::PostProcessBGR24, true)->Name("Camera/PostProcessBGR24_enhance");
BENCHMARK_CAPTURE(PostProcess, noenhance, norvex::PostProcessBGR24, false)->Name("Camera/PostProcessBGR24_noenhance");
// Without a black point to seek (threshold 0), as the frames of the QJPGDecode rows.
BENCHMARK_CAPTURE(PostProcess, enhancenolevels, norvex::PostProcessBGR24, true, 0)
    ->Name("Camera/PostProcessBGR24_enhance_nolevels");
BENCHMARK_CAPTURE(PostProcess, enhanceplain, norvex::PostProcessBGR24Plain, true)
    ->Name("Camera/PostProcessBGR24_enhance_plain");
BENCHMARK_CAPTURE(PostProcess, noenhanceplain, norvex::PostProcessBGR24Plain, false)
    ->Name("Camera/PostProcessBGR24_noenhance_plain");
BENCHMARK_CAPTURE(Step, luma, kPlane, kPlane, kPixels, Plain<norvex::FilterLumaPlane>)->Name("Camera/FilterLumaPlane");
BENCHMARK_CAPTURE(Step, chroma, kPlane, kPlane, kPixels, Plain<norvex::FilterChromaPlane>)
    ->Name("Camera/FilterChromaPlane");
BENCHMARK_CAPTURE(Step, lumaplain, kPlane, kPlane, kPixels, Plain<norvex::FilterLumaPlaneC>)
    ->Name("Camera/FilterLumaPlane_plain");
BENCHMARK_CAPTURE(Step, chromaplain, kPlane, kPlane, kPixels, Plain<norvex::FilterChromaPlaneC>)
    ->Name("Camera/FilterChromaPlane_plain");
BENCHMARK_CAPTURE(Step, bayer, kPlane, kPlane, kPixels, Plain<norvex::MosaicToBayer>)->Name("Camera/MosaicToBayer");
BENCHMARK_CAPTURE(Step, packed, kBgr, kBgr, kPixels, Plain<norvex::PackedYCbCrToBGR24>)
    ->Name("Camera/PackedYCbCrToBGR24");
BENCHMARK_CAPTURE(Step, toi420, kBgr, kI420, kPixels, Plain<norvex::BGR24ToI420>)->Name("Camera/BGR24ToI420");
BENCHMARK_CAPTURE(Step, toi420plain, kBgr, kI420, kPixels, Plain<norvex::BGR24ToI420C>)
    ->Name("Camera/BGR24ToI420_plain");
BENCHMARK_CAPTURE(Step, fromi420, kI420, kBgr, kPixels, Plain<norvex::I420ToBGR24>)->Name("Camera/I420ToBGR24");
BENCHMARK_CAPTURE(Step, fromyuy2, kYuy2, kBgr, kPixels, Plain<norvex::YUY2ToBGR24>)->Name("Camera/YUY2ToBGR24");
BENCHMARK_CAPTURE(Step, fromi420plain, kI420, kBgr, kPixels, Plain<norvex::I420ToBGR24C>)
    ->Name("Camera/I420ToBGR24_plain");
BENCHMARK_CAPTURE(Step, fromyuy2plain, kYuy2, kBgr, kPixels, Plain<norvex::YUY2ToBGR24C>)
    ->Name("Camera/YUY2ToBGR24_plain");
BENCHMARK_CAPTURE(Step, from444, kBgr, kBgr, kPixels, Plain<norvex::YUV444ToBGR24>)->Name("Camera/YUV444ToBGR24");
// YUY2ToI420 takes no decoder, so the lambda drops it.
BENCHMARK_CAPTURE(Step, yuy2toi420, kYuy2, kI420, kPixels, [](QJPGDecoder*, uint8_t* dst, const uint8_t* src) {
  norvex::YUY2ToI420(dst, src, kW, kH);
})->Name("Camera/YUY2ToI420");
BENCHMARK_CAPTURE(Step, smooth, kI420, kI420, kPixels, Plain<norvex::SmoothChromaI420>)
    ->Name("Camera/SmoothChromaI420");
BENCHMARK_CAPTURE(Step, levels, kYuy2, kYuy2, kPixels, [](QJPGDecoder* d, uint8_t* dst, const uint8_t* src) {
  // Set on each call so that the threshold is 20 whatever Decoder left there.
  d->autoLevelThreshold = 20;
  norvex::AutoLevelsYUY2(d, dst, src, kW, kH);
})->Name("Camera/AutoLevelsYUY2");
// A source of 0 bytes: mirroring and rotating work in place on dst, which starts zero-filled and
// keeps each pass's output.
BENCHMARK_CAPTURE(Step, mirror, 0, kBgr, kPixels, [](QJPGDecoder*, uint8_t* dst, const uint8_t*) {
  norvex::MirrorBGR24(dst, kW, kH);
})->Name("Camera/MirrorBGR24");
BENCHMARK_CAPTURE(Step, mirrorplain, 0, kBgr, kPixels, [](QJPGDecoder*, uint8_t* dst, const uint8_t*) {
  norvex::MirrorBGR24C(dst, kW, kH);
})->Name("Camera/MirrorBGR24_plain");
BENCHMARK_CAPTURE(Step, rotate, 0, kYuy2, kPixels, [](QJPGDecoder*, uint8_t* dst, const uint8_t*) {
  norvex::RotateYUY2(dst, kW, kH);
})->Name("Camera/RotateYUY2");
// 320 x 240 to 352 x 288, per output pixel.
BENCHMARK_CAPTURE(Step, upscale, 2 * 320 * 240, 2 * 352 * 288, 352 * 288,
                  [](QJPGDecoder* d, uint8_t* dst, const uint8_t* src) {
                    // The source is a 320x240 YUY2 frame of 153600 bytes and the 352x288 YUY2
                    // destination is 202752 bytes; ns/px counts its 101376 output pixels.
                    d->decodeWidth = 320;
                    d->decodeHeight = 240;
                    norvex::UpscaleYUY2(d, dst, src, 352, 288);
                  })
    ->Name("Camera/UpscaleYUY2_352x288");
