// The still-image exports: request checks, the per-type chains and the final flip.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codec/camera/still/segment_decoder.h"
#include "codec/camera/still/still_convert.h"
#include "codec/camera/still/still_records.h"
#include "codec/camera/still/still_steps.h"
#include "codec/core/color_tables.h"
#include "codec/norvex.h"

namespace norvex::still {

namespace {

// A working buffer filled with 128, released with the scope.
struct WorkBuffer {
  // Null when the allocation fails; every user checks it before writing.
  uint8_t* data;
  explicit WorkBuffer(uint64_t size) : data(static_cast<uint8_t*>(std::malloc(size))) {
    if (data != nullptr) std::memset(data, 128, size);
  }
  ~WorkBuffer() { std::free(data); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
};

// These are the sizes DemosaicGRBG and ExpandReducedRaw require.
bool EvenAtLeast4(uint64_t w, uint64_t h) { return w >= 4 && h >= 4 && (w & 1) == 0 && (h & 1) == 0; }

std::unique_ptr<PipelineContext> NewContext(const RequestFields& r, const uint8_t* source) {
  // With nothrow, a failed allocation returns null instead of throwing. The braces zero every
  // field, so sceneFlag, lumaMean and workBuffer start at 0.
  std::unique_ptr<PipelineContext> c(new (std::nothrow) PipelineContext{});
  if (!c) return c;
  c->source = source;
  c->width = r.width;
  c->height = r.height;
  // Both exports call SizeUsable first, so this 32-bit product cannot wrap.
  c->pixelCount = r.width * r.height;
  c->sensorWord = r.sensorWord;
  BuildClampTables(c.get());
  return c;
}

// The colour chain's end on a BGR24 picture in output.
void FinishColour(PipelineContext* c, uint8_t* output) {
  // This step sets lumaMean; AutoLevels then runs only for scenes whose flag is 0.
  GammaExposureWhiteBalance(c, output);
  if (c->sceneFlag == 0) AutoLevels(c, output);
  ApplySaturation(c, output);
}

// C segments are the mosaic for type 5 and 4:2:0 above; D and E segments 4:2:0, 4:2:2, 4:4:4 for types 5-7.
SegmentLayoutId SegmentLayoutFor(uint32_t type, SegmentKind kind) {
  // Type 6 maps a C segment to 4:2:0 and a D or E segment to 4:2:2; type 5 maps D or E segments to
  // 4:2:0.
  if (kind == kKindC) return type == 5 ? kLayoutMosaic : kLayout420;
  return type == 5 ? kLayout420 : type == 6 ? kLayout422 : kLayout444;
}

// Segment streams of types 5 and above; true when the output is to be flipped.
bool ConvertSegments(PipelineContext* c, uint32_t type, uint8_t* output) {
  BuildHuffmanDecoders(c);
  // The first byte is loaded before the first marker search, and quantisation set 0 holds until a
  // marker selects another.
  PrimeBits(c);
  c->quantSet = 0;
  // The last segment decoded decides the flip; a type 5 stream with no segment is still flipped.
  bool flip = type == 5;
  for (;;) {
    const int32_t code = FindMarker(c);
    if (code < 0) break;
    const MarkerMeaning m = MarkerCode(code);
    // An unknown marker ends the stream, and so does a D or E marker above type 7; for those types
    // only C segments are decoded.
    if (m.kind == kKindNone || (m.kind == kKindD && type > 7)) break;
    if (m.quantSet >= 0) c->quantSet = static_cast<uint32_t>(m.quantSet);
    // The previous segment's buffer is released first, so at most one working buffer is held at a
    // time.
    ReleaseWorkBuffer(c);
    const bool mosaic = type == 5 && m.kind == kKindC;
    const SegmentLayoutId layout = SegmentLayoutFor(type, m.kind);
    // A rejected size allocates nothing, and the loop moves on to the next marker.
    if (ReadSegmentSize(c) != kSegmentDone) continue;
    // The colour chain demosaics: a picture it cannot take is skipped like a rejected segment.
    if (mosaic && c->colourOn != 0 && !EvenAtLeast4(c->width, c->height)) continue;
    // A result for a bad block does not stop the segment: its buffer is used with whatever the
    // body left in it.
    if (DecodeSegmentBody(c, layout) == kSegmentNoMemory) break;
    uint8_t* M = c->workBuffer;
    if (!mosaic) {
      // Non-mosaic layouts are copied as decoded planar bytes, with no colour chain.
      std::memcpy(output, M, SegmentBufferSize(layout, c->width, c->height));
      flip = false;
      continue;
    }
    flip = type == 5;
    if (c->colourOn == 0) {
      MosaicToGrey(c, output, M);
      continue;
    }
    // The chain alternates between output and M, each step reading the other's result: cells to
    // mosaic in output, demosaic into M, 4:2:0 in output, sharpened in place for widths above 320,
    // chroma smoothed into M, then BGR back in output for the colour finish.
    ComponentsToMosaic(c, output, M);
    AnalyseMosaic(c, output);
    DemosaicGRBG(c, M, output);
    RgbToYuv420(c, output, M);
    if (c->width > 320) SharpenLuma(c, output, 6, 6);
    SmoothChroma(c, M, output);
    Yuv420ToRgb(c, output, M);
    FinishColour(c, output);
  }
  // Releases the last segment's buffer, which the loop leaves held.
  ReleaseWorkBuffer(c);
  return flip;
}

// Sizes every request must have: non-zero, and w*h*3 within 32 bits.
bool SizeUsable(const RequestFields& r) {
  // 65536 x 21845 gives 4294901760 bytes and passes; 65536 x 21846 exceeds 32 bits and is refused.
  return r.width != 0 && r.height != 0 && uint64_t(r.width) * r.height * 3 <= 0xFFFFFFFFull;
}

void FlipRows(uint8_t* output, const RequestFields& r, int32_t bytesPerPixel) {
  FlipImageRows(output, static_cast<int32_t>(r.width), static_cast<int32_t>(r.height), bytesPerPixel);
}

}  // namespace

void ConvertToRgb(const uint8_t* request, const uint8_t* params, const uint8_t* source, uint8_t* output,
                  uint8_t* stats) {
  // Stats are zeroed before any check, so every early return leaves a luma mean of 0.
  if (stats != nullptr) WriteStats(stats, 0);
  if (request == nullptr || params == nullptr || output == nullptr) return;
  const RequestFields r = ReadRequest(request);
  const ParamsFields p = ReadParams(params);
  if (!SizeUsable(r)) return;
  // Raw types demosaic the whole picture, so they need these sizes up front. For segment types the
  // check is made per mosaic segment.
  if (r.type <= 4 && !EvenAtLeast4(r.width, r.height)) return;
  std::unique_ptr<PipelineContext> context = NewContext(r, source);
  if (!context) return;
  PipelineContext* c = context.get();
  // The cursor is process-wide, so it is set only once the context exists and the conversion will
  // go ahead.
  SetCursor(source, r.sourceLength);
  c->colourOn = p.colourOn;
  c->saturationEnable = p.saturationEnable;
  c->gammaLevel = p.gammaLevel;
  c->autoLevels = p.autoLevels;
  c->bayerPhase = 0;
  SelectGammaCurve(c);

  const uint64_t area = uint64_t(r.width) * r.height;
  bool flip = true;
  // Types 0 to 3 read a full w x h mosaic and only demosaic it, with no colour chain.
  if (r.type <= 3) {
    WorkBuffer M(3 * area), W(3 * area);
    if (M.data == nullptr || W.data == nullptr) return;
    std::memcpy(M.data, source, area);
    DemosaicGRBG(c, W.data, M.data);
    std::memcpy(output, W.data, 3 * area);
  } else if (r.type == 4) {
    // AnalyseMosaic does not run here: the scene flag follows the sensor byte, no red-over-blue.
    c->sceneFlag = ((r.sensorWord >> 16) & 0xFF) < 0x80 ? 1 : 0;
    c->redOverBlue = 0;
    WorkBuffer W(3 * area);
    if (W.data == nullptr) return;
    // The expanded mosaic is written into output, which then serves as the demosaic source.
    ExpandReducedRaw(output, source, r.width, r.height);
    DemosaicGRBG(c, W.data, output);
    RgbToYuv420(c, output, W.data);
    if (r.width > 320) SharpenLuma(c, output, 6, 18);
    SmoothChroma(c, W.data, output);
    Yuv420ToRgb(c, output, W.data);
    FinishColour(c, output);
  } else {
    flip = ConvertSegments(c, r.type, output);
  }
  // Raw types are always flipped; segment types are flipped as ConvertSegments reports.
  if (flip) FlipRows(output, r, 3);
  // lumaMean is 0 for every path that skips GammaExposureWhiteBalance.
  if (stats != nullptr) WriteStats(stats, c->lumaMean);
}

int32_t ConvertToMosaic(const uint8_t* request, const uint8_t* source, uint8_t* output) {
  if (request == nullptr) return -1;
  const RequestFields r = ReadRequest(request);
  // Type 4 and types above 5 are handed back as their type value before any size check.
  if (r.type == 4 || r.type > 5) return static_cast<int32_t>(r.type);
  if (!SizeUsable(r) || output == nullptr) return -1;
  std::unique_ptr<PipelineContext> context = NewContext(r, source);
  if (!context) return -1;
  PipelineContext* c = context.get();
  SetCursor(source, r.sourceLength);
  if (r.type <= 3) {
    std::memcpy(output, source, uint64_t(r.width) * r.height);
  } else {
    BuildHuffmanDecoders(c);
    PrimeBits(c);
    c->quantSet = 0;
    for (;;) {
      // The strict search ends on the first byte that is not FF, and only C markers are decoded
      // here.
      const int32_t code = FindMarkerStrict(c);
      if (code < 0) break;
      const MarkerMeaning m = MarkerCode(code);
      if (m.kind != kKindC) break;
      if (m.quantSet >= 0) c->quantSet = static_cast<uint32_t>(m.quantSet);
      ReleaseWorkBuffer(c);
      if (ReadSegmentSize(c) != kSegmentDone) continue;
      if (DecodeSegmentBody(c, kLayoutMosaic) == kSegmentNoMemory) break;
      // Each segment rewrites output, so the last accepted segment is the one that remains.
      ComponentsToMosaic(c, output, c->workBuffer);
    }
    ReleaseWorkBuffer(c);
  }
  // The flip always runs, one byte per pixel, even when no segment was decoded.
  FlipRows(output, r, 1);
  return 0;
}

}  // namespace norvex::still

extern "C" {

void NORVEX_API ConvertToRgb24C_TestVersion(const ConvertRequest* request, const ConvertParams* params,
                                            const uint8_t* source, uint8_t* output, FrameStats* stats) {
  norvex::still::ConvertToRgb(reinterpret_cast<const uint8_t*>(request), reinterpret_cast<const uint8_t*>(params),
                              source, output, reinterpret_cast<uint8_t*>(stats));
}

void NORVEX_API ConvertToRgb24C(const ConvertRequest* request, const ConvertParams* params, const uint8_t* source,
                                uint8_t* output) {
  // A local buffer stands in for the stats, which this export does not return.
  uint8_t stats[norvex::still::kStatsSize];
  norvex::still::ConvertToRgb(reinterpret_cast<const uint8_t*>(request), reinterpret_cast<const uint8_t*>(params),
                              source, output, stats);
}

int32_t NORVEX_API ConvertToPolaroid(const ConvertRequest* request, const uint8_t* source, uint8_t* output) {
  return norvex::still::ConvertToMosaic(reinterpret_cast<const uint8_t*>(request), source, output);
}

}  // extern "C"
