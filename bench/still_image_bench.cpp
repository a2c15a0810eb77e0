// Camera still pictures: each export per picture beside memcpy of its output, each step of the
// chains alone (their shares), and segment decoding beside libjpeg-turbo decoding the same blocks
// wrapped as JFIF into raw planes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "codec/camera/still/segment_decoder.h"
#include "codec/camera/still/still_steps.h"
#include "codec/norvex.h"

#if __has_include(<jpeglib.h>)
#include <jpeglib.h>

#include <cstdio>

#include "tests/support/still_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace norvex::still;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{640, 480}, {1280, 1024}};

struct Input {
  Bytes source;
  qjpgtest::FramePlanes planes;
};

// The reduced raw form of a picture, or a one-segment stream of it.
Input MakeInput(uint32_t type, int kind, uint8_t code, int w, int h) {
  const Bytes rgb = qjpgtest::SmoothRgb(w, h);
  Input in;
  if (type == 4) {
    for (int y = 0; y < h; y += 2) {
      // Type 4 reduced raw: each even row becomes a full-width row taking G at even x and R at odd
      // x. The odd row below adds a half-width row of B at even x. At 640 x 480 that is 240 * 960
      // = 230400 bytes.
      for (int x = 0; x < w; ++x) in.source.push_back(rgb[3 * (size_t(y) * w + x) + (x & 1 ? 0 : 1)]);
      for (int x = 0; x < w; x += 2) in.source.push_back(rgb[3 * (size_t(y + 1) * w + x) + 2]);
    }
    // Type 4 has no segment stream, so its planes stay empty.
    return in;
  }
  stilltest::Segment s;
  s.code = code;
  // The planes are kept alongside the stream so the libjpeg comparison can re-encode the same
  // blocks.
  s.planes = in.planes = stilltest::PlanesOf(kind, rgb, w, h);
  in.source = stilltest::WriteStream({s});
  return in;
}

struct ExportCase {
  const char* name;
  uint32_t type;
  int kind;
  uint8_t code;
};
constexpr ExportCase kExports[] = {{"Type4", 4, 0, 0},
                                   {"Type5_C_Colour", 5, stilltest::kMosaic, 0xC3},
                                   {"Type6_D", 6, stilltest::k422, 0xD3},
                                   {"Type7_D", 7, stilltest::k444, 0xD3}};

void BM_Export(benchmark::State& state, ExportCase e, Size s) {
  const Input in = MakeInput(e.type, e.kind, e.code, s.w, s.h);
  // The request carries the stream's byte count as its source size.
  const ConvertRequest r = stilltest::Request(e.type, s.w, s.h, uint32_t(in.source.size()), 0x00C00000);
  const ConvertParams p = stilltest::Params(1, 1000, 1, 1);
  Bytes out(size_t(3) * s.w * s.h);
  for (auto _ : state) {
    ConvertToRgb24C(&r, &p, in.source.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Memcpy(benchmark::State& state, Size s) {
  // Baseline that copies as many bytes as an export writes: 3 per pixel.
  Bytes a(size_t(3) * s.w * s.h, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// One step on pictures of the chain's kinds, for the share of each.
enum StepId {
  kDecodeMosaic,
  kComponents,
  kAnalyse,
  kExpand,
  kDemosaic,
  kToYuv,
  kSharpen,
  kSmooth,
  kToRgb,
  kGamma,
  kLevels,
  kSaturation
};
// These must stay in StepId order, or benchmarks get the wrong names.
constexpr const char* kStepNames[] = {
    "DecodeMosaicSegment", "ComponentsToMosaic", "AnalyseMosaic", "ExpandReducedRaw", "DemosaicGRBG",
    "RgbToYuv420",         "SharpenLuma",        "SmoothChroma",  "Yuv420ToRgb",      "GammaExposureWhiteBalance",
    "AutoLevels",          "ApplySaturation"};

void BM_Step(benchmark::State& state, StepId step, Size s) {
  // Both inputs are built for every step, though each step uses at most one of them.
  const Input in = MakeInput(5, stilltest::kMosaic, 0xC3, s.w, s.h);
  const Input reduced = MakeInput(4, 0, 0, s.w, s.h);
  auto c = std::make_unique<PipelineContext>();
  c->width = s.w, c->height = s.h, c->pixelCount = uint32_t(s.w * s.h);
  c->gammaLevel = 1000, c->autoLevels = 1, c->saturationEnable = 1;
  // Tables and decoders are built once, before the loop, so no step times their setup.
  BuildClampTables(c.get());
  SelectGammaCurve(c.get());
  BuildHuffmanDecoders(c.get());
  const size_t n = size_t(s.w) * s.h;
  Bytes a(3 * n), b(3 * n);
  const Bytes rgb = qjpgtest::SmoothRgb(s.w, s.h);
  // a and b both start as the same RGB picture. In-place steps keep working on their own output in
  // later iterations.
  std::memcpy(a.data(), rgb.data(), 3 * n);
  std::memcpy(b.data(), rgb.data(), 3 * n);
  for (auto _ : state) {
    switch (step) {
      case kDecodeMosaic:
        // The full segment path runs each iteration: cursor, bits, marker, quant set, decode, then
        // release, so every decode starts from the stream's start.
        SetCursor(in.source.data(), in.source.size());
        PrimeBits(c.get());
        FindMarker(c.get());
        c->quantSet = 3;
        DecodeMosaicSegment(c.get());
        ReleaseWorkBuffer(c.get());
        break;
      case kComponents:
        ComponentsToMosaic(c.get(), a.data(), b.data());
        break;
      case kAnalyse:
        AnalyseMosaic(c.get(), a.data());
        break;
      case kExpand:
        ExpandReducedRaw(a.data(), reduced.source.data(), s.w, s.h);
        break;
      case kDemosaic:
        DemosaicGRBG(c.get(), a.data(), b.data());
        break;
      case kToYuv:
        RgbToYuv420(c.get(), a.data(), b.data());
        break;
      case kSharpen:
        SharpenLuma(c.get(), a.data(), 6, 6);
        break;
      case kSmooth:
        SmoothChroma(c.get(), a.data(), b.data());
        break;
      case kToRgb:
        Yuv420ToRgb(c.get(), a.data(), b.data());
        break;
      case kGamma:
        // The flag is set again before every call, and a is restored. The copy is timed as part of
        // this step.
        c->saturationEnable = 1;
        std::memcpy(a.data(), rgb.data(), 3 * n);
        GammaExposureWhiteBalance(c.get(), a.data());
        break;
      case kLevels:
        // a is restored before each call so every call works on the same picture. The copy is
        // timed too.
        std::memcpy(a.data(), rgb.data(), 3 * n);
        AutoLevels(c.get(), a.data());
        break;
      case kSaturation:
        ApplySaturation(c.get(), a.data());
        break;
    }
    benchmark::DoNotOptimize(a.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// Segment decoding alone against libjpeg-turbo on the same blocks (its fastest comparable path).
constexpr struct {
  const char* name;
  SegmentLayoutId layout;
  int kind;
} kLayouts[] = {{"Mosaic", kLayoutMosaic, stilltest::kMosaic},
                {"420", kLayout420, stilltest::k420},
                {"422", kLayout422, stilltest::k422},
                {"444", kLayout444, stilltest::k444}};

void BM_Segment(benchmark::State& state, SegmentLayoutId layout, int kind, Size s) {
  // The stream is built as type 6 with code 0xD3 for every layout; only the planes' kind changes.
  const Input in = MakeInput(6, kind, 0xD3, s.w, s.h);
  auto c = std::make_unique<PipelineContext>();
  c->width = s.w, c->height = s.h;
  BuildClampTables(c.get());
  BuildHuffmanDecoders(c.get());
  for (auto _ : state) {
    SetCursor(in.source.data(), in.source.size());
    PrimeBits(c.get());
    FindMarker(c.get());
    c->quantSet = 3;
    if (DecodeSegment(c.get(), layout) != 0) state.SkipWithError("decode failed");
    // The decoded result is in workBuffer, which is released before the next iteration decodes
    // again.
    benchmark::DoNotOptimize(c->workBuffer);
    ReleaseWorkBuffer(c.get());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LibjpegRaw(benchmark::State& state, int kind, Size s) {
  const Input in = MakeInput(6, kind, 0xD3, s.w, s.h);
  qjpgtest::PayloadOptions o;
  o.quantSet = 3;
  o.dequantised = true;
  // The payload is re-encoded from the same planes with set 3, marked dequantised, and wrapped as
  // JFIF for libjpeg.
  const Bytes jfif = qjpgtest::WrapAsJfif(qjpgtest::EncodePayload(in.planes, o), kind, s.w, s.h, 3, false, true);
  // Four 16-row planes are reused for every MCU row, as in the camera frame comparison.
  std::vector<Bytes> planes(4, Bytes(size_t(2) * s.w * 16));
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jfif.data(), static_cast<unsigned long>(jfif.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.raw_data_out = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    JSAMPROW rows[4][16];
    JSAMPARRAY arrays[4];
    for (int k = 0; k < cinfo.num_components; ++k) {
      for (int r = 0; r < 16; ++r) rows[k][r] = planes[k].data() + r * 2 * s.w;
      arrays[k] = rows[k];
    }
    while (cinfo.output_scanline < cinfo.output_height)
      jpeg_read_raw_data(&cinfo, arrays, static_cast<JDIMENSION>(cinfo.max_v_samp_factor * 8));
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
  }
  state.SetItemsProcessed(state.iterations());
}

// "prefix/name/WxH", built by appending (string + string trips a false warning of GCC 12).
std::string Name(const char* prefix, const char* name, Size s) {
  std::string n(prefix);
  // With a null name the middle part is left out, giving "prefix/WxH".
  if (name != nullptr) n.append("/").append(name);
  n.append("/").append(std::to_string(s.w)).append("x").append(std::to_string(s.h));
  return n;
}

const bool kRegistered = [] {
  // For each size this registers 4 exports, one memcpy, 12 steps, 4 segment layouts and 3 libjpeg
  // runs.
  for (const Size s : kSizes) {
    for (const ExportCase& e : kExports)
      benchmark::RegisterBenchmark(Name("BM_StillExport", e.name, s).c_str(), BM_Export, e, s);
    benchmark::RegisterBenchmark(Name("BM_StillMemcpyOutput", nullptr, s).c_str(), BM_Memcpy, s);
    // Stopping at kSaturation relies on it being the last StepId.
    for (int step = 0; step <= kSaturation; ++step)
      benchmark::RegisterBenchmark(Name("BM_StillStep", kStepNames[step], s).c_str(), BM_Step, StepId(step), s);
    for (const auto& l : kLayouts) {
      benchmark::RegisterBenchmark(Name("BM_StillSegment", l.name, s).c_str(), BM_Segment, l.layout, l.kind, s);
      // Mosaic has no libjpeg counterpart, so it gets neither a libjpeg run nor a ratio.
      if (l.layout == kLayoutMosaic) continue;
      benchmark::RegisterBenchmark(Name("BM_StillSegmentLibjpeg", l.name, s).c_str(), BM_LibjpegRaw, l.kind, s);
      // The ratio names come from the same Name calls as the registrations, so they match exactly.
      norvex_bench::AddRatio(Name("BM_StillSegment", l.name, s), Name("BM_StillSegmentLibjpeg", l.name, s));
    }
  }
  return true;
}();

}  // namespace
#endif
