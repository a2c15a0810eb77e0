// Camera frame block decoding, pictures per second, beside libjpeg-turbo decoding the same payload
// wrapped as JFIF into raw planes (its fastest comparable path).
#include <benchmark/benchmark.h>

#include <vector>

#include "codec/camera/frame/qjpg_blocks.h"
#include "codec/camera/frame/qjpg_entropy.h"

#if __has_include(<jpeglib.h>)
#include <jpeglib.h>

#include <cstdio>

#include "tests/support/qjpg_writer.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Frame {
  std::vector<uint8_t> payload, jfif;
};

// Modes 4 and up come straight from RGB. Lower modes get one 4-byte cell per 2 x 2 block: the
// top-left pixel's R, G and B, then G again.
Frame MakeFrame(int mode, bool byteTables) {
  const std::vector<uint8_t> rgb = qjpgtest::SmoothRgb(kWidth, kHeight);
  qjpgtest::FramePlanes planes;
  if (mode >= 4) {
    planes = qjpgtest::PlanesFromRgb(mode, rgb.data(), kWidth, kHeight);
  } else {
    std::vector<uint8_t> cells;
    for (int y = 0; y < kHeight; y += 2)
      for (int x = 0; x < kWidth; x += 2) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
        cells.insert(cells.end(), {p[0], p[1], p[2], p[1]});
      }
    planes = qjpgtest::PlanesFromCells(mode, cells.data(), kWidth, kHeight);
  }
  qjpgtest::PayloadOptions o;
  // The payload's quant set must match the set given to the decoder below.
  o.quantSet = 3;
  // The integer path (highQuality false) is fed a payload made with the byte tables.
  o.byteTables = byteTables;
  Frame f;
  f.payload = qjpgtest::EncodePayload(planes, o);
  // The same payload is wrapped as JFIF, so libjpeg decodes identical entropy data.
  f.jfif = qjpgtest::WrapAsJfif(f.payload, mode, kWidth, kHeight, 3, false);
  return f;
}

void BM_QJPGBlocks(benchmark::State& state, int mode, bool highQuality) {
  const Frame f = MakeFrame(mode, !highQuality);
  std::vector<uint8_t> a(3 * kWidth * kHeight), b(3 * kWidth * kHeight);
  // Value-initialisation zeroes every field not set below.
  norvex::QJPGDecoder d{};
  d.bufferA = a.data();
  d.bufferB = b.data();
  d.decodeWidth = kWidth;
  d.decodeHeight = kHeight;
  d.quantSet = 3;
  // The block decoder is chosen once, outside the timed loop.
  const norvex::QJPGBlockDecoder decode = norvex::SelectBlockDecoder(mode, highQuality);
  for (auto _ : state) {
    // The bit reader is re-primed every iteration, so each decode starts from the first payload
    // byte.
    norvex::PrimeBitReader(&d, f.payload.data(), f.payload.size());
    if (decode(&d) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(a.data());
  }
  state.SetItemsProcessed(state.iterations());
  // Bytes counts the compressed payload, so bytes per second is input throughput.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.payload.size()));
}

void BM_LibjpegRaw(benchmark::State& state, int mode) {
  const Frame f = MakeFrame(mode, true);
  // Four planes of 16 rows, 2 * kWidth bytes each. Every MCU row overwrites the same rows, so only
  // decoding is timed, not storing a full picture.
  std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(2 * kWidth * 16));
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, f.jfif.data(), static_cast<unsigned long>(f.jfif.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.raw_data_out = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    JSAMPROW rows[4][16];
    JSAMPARRAY arrays[4];
    for (int c = 0; c < cinfo.num_components; ++c) {
      for (int r = 0; r < 16; ++r) rows[c][r] = planes[c].data() + r * 2 * kWidth;
      arrays[c] = rows[c];
    }
    while (cinfo.output_scanline < cinfo.output_height)
      jpeg_read_raw_data(&cinfo, arrays, static_cast<JDIMENSION>(cinfo.max_v_samp_factor * 8));
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.payload.size()));
}

BENCHMARK_CAPTURE(BM_QJPGBlocks, Mosaic_Int_640x480, 0, false);
BENCHMARK_CAPTURE(BM_QJPGBlocks, Mosaic_Float_640x480, 0, true);
BENCHMARK_CAPTURE(BM_LibjpegRaw, Mosaic_640x480, 0);
BENCHMARK_CAPTURE(BM_QJPGBlocks, 422_Int_640x480, 6, false);
BENCHMARK_CAPTURE(BM_QJPGBlocks, 422_Float_640x480, 6, true);
BENCHMARK_CAPTURE(BM_LibjpegRaw, 422_640x480, 6);
// 4:2:0 (mode 5) is registered with the high-quality path only.
BENCHMARK_CAPTURE(BM_QJPGBlocks, 420_640x480, 5, true);
BENCHMARK_CAPTURE(BM_LibjpegRaw, 420_640x480, 5);

}  // namespace
#endif
