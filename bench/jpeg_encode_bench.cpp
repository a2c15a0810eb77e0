// JPEG_Encode beside libjpeg-turbo on the same pictures: its libjpeg API given our quantisation
// tables, sampling and the standard Huffman tables (the same coding work), and TurboJPEG's tjCompress2
// / tjCompressFromYUVPlanes at quality 90, which cannot take tables of its own.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "codec/camera/frame/qjpg_format.h"
#include "codec/jpegenc/jpeg_encoder.h"
#include "codec/norvex.h"
#if NORVEX_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// The bundled 1280 x 960 photograph, decoded to RGB.
const Bytes& Photo() {
  // The lambda runs once, on the first call. Later calls return the same decoded pixels.
  static const Bytes rgb = [] {
    std::ifstream in(std::string(NORVEX_SOURCE_DIR) + "/data/jpeg/photo-1280x960.jpg", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // This assumes the file decodes to 1280 x 960 RGB: rows are placed at a fixed 1280 * 3 stride.
    Bytes out(size_t{1280} * 960 * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.data() + size_t{cinfo.output_scanline} * 1280 * 3;
      // Reads one scanline per call into its row of out.
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
  }();
  return rgb;
}

// The picture at w x h (nearest sample of the photograph) as Y, Cb, Cr planes at full size.
struct Picture {
  int w, h;
  Bytes rgb, y, cb, cr;
};
const Picture& PictureAt(int w, int h) {
  // Static storage starts zeroed, so both slots begin with w = 0 and are built on first use.
  static Picture cache[2];
  // Slot 0 holds the 640-wide picture and slot 1 any other width. A slot is rebuilt only when the
  // requested width differs from the cached one.
  Picture& p = cache[w == 640 ? 0 : 1];
  if (p.w != w) {
    p = {w, h, {}, {}, {}, {}};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Nearest sample: the source row is y*960/h and the source column is x*1280/w. For 1920 x
        // 1080, pixel (1919, 1079) reads (1279, 959).
        const uint8_t* s = &Photo()[(size_t(y * 960 / h) * 1280 + x * 1280 / w) * 3];
        p.rgb.insert(p.rgb.end(), s, s + 3);
        // Luma uses the 0.299/0.587/0.114 weights in thousandths, truncated.
        p.y.push_back(uint8_t((299 * s[0] + 587 * s[1] + 114 * s[2]) / 1000));
        // The 128000 offset centres chroma at 128. The extremes give 500/1000 = 0 and 255500/1000
        // = 255, so the cast never wraps.
        p.cb.push_back(uint8_t((128000 - 169 * s[0] - 331 * s[1] + 500 * s[2]) / 1000));
        p.cr.push_back(uint8_t((128000 + 500 * s[0] - 419 * s[1] - 81 * s[2]) / 1000));
      }
  }
  return p;
}

const int kSizes[2][2] = {{640, 480}, {1920, 1080}};

// The input of a format, and libjpeg's planes for the same picture (chroma w/2 x h/2 or w/2 x h).
Bytes InputFor(int format, const Picture& p) {
  Bytes out;
  const int w = p.w, h = p.h;
  switch (format) {
    case 0:
      // I420 layout: the full Y plane, then Cb and Cr, each taking the top-left sample of every 2
      // x 2 cell without averaging.
      out = p.y;
      for (const Bytes* c : {&p.cb, &p.cr})
        for (int y = 0; y < h; y += 2)
          for (int x = 0; x < w; x += 2) out.push_back((*c)[size_t(y) * w + x]);
      break;
    case 3:
      // YUY2 packs Y0 Cb Y1 Cr for each pixel pair, with chroma from the even pixel. This requires
      // an even pixel count.
      for (size_t i = 0; i < p.y.size(); i += 2) out.insert(out.end(), {p.y[i], p.cb[i], p.y[i + 1], p.cr[i]});
      break;
    case 5:
      // Rows are emitted last row first, giving a bottom-up BGR bitmap.
      for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* s = &p.rgb[(size_t(y) * w + x) * 3];
          out.insert(out.end(), {s[2], s[1], s[0]});
        }
      break;
    default:
      // Any other format, grey (7) here, gets the Y plane alone.
      out = p.y;
      break;
  }
  return out;
}

void Ours(benchmark::State& state, int format) {
  // Benchmark argument 0 selects 640 x 480 and argument 1 selects 1920 x 1080.
  const Picture& p = PictureAt(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
  Bytes in = InputFor(format, p);
  Bytes out(norvex::jpegenc::EncodeCapacity(format, p.w, p.h));
  int32_t n = 0;
  for (auto _ : state) {
    n = JPEG_Encode(format, out.data(), in.data(), p.w, p.h, 1);
    benchmark::DoNotOptimize(out.data());
  }
  // Only the last encode's result is checked, after the timed loop. The bytes counter then reports
  // that encode's compressed size.
  if (n <= 0) state.SkipWithError("encode failed");
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = n;
}

// libjpeg with the quality-1 tables (camera set 3), the sampling of the format and Annex K tables.
void Libjpeg(benchmark::State& state, int format) {
  const Picture& p = PictureAt(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
  const int w = p.w, h = p.h;
  const bool grey = format == 7, rgb = format == 5;
  // Format 3 (4:2:2) keeps a chroma sample on every row; the other YUV format keeps one on every
  // second row.
  const int chromaRows = format == 3 ? h : h / 2;
  // Raw planes for the YUV formats, padded to whole MCUs of rows.
  const int paddedH = (h + 15) / 16 * 16;
  Bytes planes[3];
  std::vector<JSAMPROW> rows[3];
  if (!rgb && !grey) {
    const int cw = w / 2;
    planes[0].resize(size_t(w) * paddedH);
    planes[1].resize(size_t(cw) * paddedH);
    planes[2].resize(size_t(cw) * paddedH);
    for (int y = 0; y < paddedH; ++y) {
      // Rows past the picture repeat its last row, so the padding holds real samples.
      const int sy = std::min(y, h - 1);
      std::copy_n(&p.y[size_t(sy) * w], w, &planes[0][size_t(y) * w]);
      for (int x = 0; x < cw; ++x) {
        // Source row of the chroma sample: the same row for 4:2:2, twice the chroma row for 4:2:0.
        // It is clamped so padded rows repeat the last chroma row.
        const int cy = std::min(y, chromaRows - 1) * (format == 3 ? 1 : 2);
        // Horizontal subsampling takes every second full-width sample, at column 2x.
        planes[1][size_t(y) * cw + x] = p.cb[size_t(cy) * w + 2 * x];
        planes[2][size_t(y) * cw + x] = p.cr[size_t(cy) * w + 2 * x];
      }
    }
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < paddedH; ++y) rows[c].push_back(planes[c].data() + size_t(y) * (c ? cw : w));
  }
  // BGR input reuses the bottom-up bitmap from InputFor, so libjpeg reads the same bytes the
  // encoder under test gets.
  Bytes bgr = rgb ? InputFor(5, p) : Bytes();
  std::vector<JSAMPROW> bgrRows;
  for (int y = 0; y < h; ++y)  // bottom-up bitmap: the top row is the last in memory
    bgrRows.push_back(rgb ? bgr.data() + size_t(h - 1 - y) * w * 3 : const_cast<uint8_t*>(&p.y[size_t(y) * w]));

  unsigned long size = 0;
  unsigned char* mem = nullptr;
  for (auto _ : state) {
    // The compressor is created, configured and destroyed inside the loop, so setup cost is part
    // of each timed picture.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : rgb ? JCS_EXT_BGR : JCS_YCbCr;
    // jpeg_set_defaults resets the tables, sampling and DCT choice, so every override must come
    // after it.
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_ISLOW;
    unsigned int tables[2][64];
    // The set 3 tables are copied into the unsigned int form that jpeg_add_quant_table takes.
    // Scale 100 keeps them unscaled, and force_baseline limits entries to 1..255.
    for (int t = 0; t < 2; ++t)
      for (int i = 0; i < 64; ++i) tables[t][i] = norvex::QuantSetBytes[3][t][i];
    jpeg_add_quant_table(&cinfo, 0, tables[0], 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, tables[1], 100, TRUE);
    if (!grey) {
      // Luma is 2x2. Chroma is 1x1 (4:2:0) or 1x2 for format 3 (4:2:2). BGR input is also coded as
      // 4:2:0.
      cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 2;
      for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = format == 3 ? 2 : 1;
      }
    }
    // Raw input is used for the YUV formats only, so libjpeg takes the prepared planes and skips
    // colour conversion and downsampling.
    cinfo.raw_data_in = !rgb && !grey;
    jpeg_start_compress(&cinfo, TRUE);
    if (cinfo.raw_data_in) {
      // Each raw write is one MCU row: 16 luma rows and 8 (4:2:0) or 16 (4:2:2) chroma rows. For
      // example, luma row 32 starts 4:2:0 chroma at row 16.
      const int rowsPerPass = 16, chromaPass = format == 3 ? 16 : 8;
      for (int y = 0; y < paddedH; y += rowsPerPass) {
        JSAMPARRAY data[3] = {&rows[0][y], &rows[1][y * chromaPass / 16], &rows[2][y * chromaPass / 16]};
        jpeg_write_raw_data(&cinfo, data, rowsPerPass);
      }
    } else {
      jpeg_write_scanlines(&cinfo, bgrRows.data(), h);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
  }
  state.SetItemsProcessed(state.iterations());
  // The size reported is that of the last iteration's output. The buffer is freed once, after the
  // loop.
  state.counters["bytes"] = double(size);
  free(mem);
}

#if NORVEX_HAVE_TURBOJPEG
void Turbo(benchmark::State& state, int format) {
  const Picture& p = PictureAt(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
  // YUY2 has no packed TurboJPEG input, so it starts from the I420 input's Y plane and uses the
  // full-height planar chroma built below.
  Bytes in = InputFor(format == 3 ? 0 : format, p);
  tjhandle tj = tjInitCompress();
  // Sized for 4:2:2. With TJFLAG_NOREALLOC the library must write into this buffer and does not
  // grow it.
  unsigned long size = tjBufSize(p.w, p.h, TJSAMP_422);
  Bytes out(size);
  unsigned char* dst = out.data();
  const size_t ab = size_t(p.w) * p.h;
  Bytes c422;  // planar 4:2:2 for the YUY2 case
  if (format == 3)
    for (const Bytes* c : {&p.cb, &p.cr})
      for (size_t i = 0; i < ab; i += 2) c422.push_back((*c)[i]);
  for (auto _ : state) {
    // n is in/out, so it is reset to the capacity before every call.
    unsigned long n = size;
    int r;
    if (format == 0 || format == 3) {
      // For I420, Cb starts at w*h and Cr at w*h*5/4. At 640 x 480 these are 307200 and 384000.
      // The null strides mean tightly packed planes.
      const unsigned char* planes[3] = {in.data(), format == 0 ? in.data() + ab : c422.data(),
                                        format == 0 ? in.data() + ab * 5 / 4 : c422.data() + ab / 2};
      r = tjCompressFromYUVPlanes(tj, planes, p.w, nullptr, p.h, format == 0 ? TJSAMP_420 : TJSAMP_422, &dst, &n, 90,
                                  TJFLAG_NOREALLOC);
    } else {
      // BGR is read bottom-up and coded 4:2:0; grey input stays single-channel.
      r = tjCompress2(tj, in.data(), p.w, 0, p.h, format == 5 ? TJPF_BGR : TJPF_GRAY, &dst, &n,
                      format == 5 ? TJSAMP_420 : TJSAMP_GRAY, 90, TJFLAG_NOREALLOC | TJFLAG_BOTTOMUP);
    }
    if (r != 0) state.SkipWithError(tjGetErrorStr2(tj));
    state.counters["bytes"] = double(n);
  }
  tjDestroy(tj);
  state.SetItemsProcessed(state.iterations());
}
#endif

void BM_OursI420(benchmark::State& s) { Ours(s, 0); }
void BM_OursYuy2(benchmark::State& s) { Ours(s, 3); }
void BM_OursBgr(benchmark::State& s) { Ours(s, 5); }
void BM_OursGrey(benchmark::State& s) { Ours(s, 7); }
void BM_LibjpegI420(benchmark::State& s) { Libjpeg(s, 0); }
void BM_LibjpegYuy2(benchmark::State& s) { Libjpeg(s, 3); }
void BM_LibjpegBgr(benchmark::State& s) { Libjpeg(s, 5); }
void BM_LibjpegGrey(benchmark::State& s) { Libjpeg(s, 7); }
#if NORVEX_HAVE_TURBOJPEG
void BM_TurboI420(benchmark::State& s) { Turbo(s, 0); }
void BM_TurboYuy2(benchmark::State& s) { Turbo(s, 3); }
void BM_TurboBgr(benchmark::State& s) { Turbo(s, 5); }
void BM_TurboGrey(benchmark::State& s) { Turbo(s, 7); }
#endif

}  // namespace

// DenseRange(0, 1) runs both sizes and appends "/0" or "/1" to the name, which the ratio names
// below rely on.
#define NORVEX_ENCODE_BENCH(fn, name) BENCHMARK(fn)->Name(name)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)
NORVEX_ENCODE_BENCH(BM_OursI420, "JpegEncode/norvex_i420");
NORVEX_ENCODE_BENCH(BM_LibjpegI420, "JpegEncode/libjpeg_same_tables_i420");
NORVEX_ENCODE_BENCH(BM_OursYuy2, "JpegEncode/norvex_yuy2");
NORVEX_ENCODE_BENCH(BM_LibjpegYuy2, "JpegEncode/libjpeg_same_tables_422_planes");
NORVEX_ENCODE_BENCH(BM_OursBgr, "JpegEncode/norvex_bgr24");
NORVEX_ENCODE_BENCH(BM_LibjpegBgr, "JpegEncode/libjpeg_same_tables_bgr24");
NORVEX_ENCODE_BENCH(BM_OursGrey, "JpegEncode/norvex_grey");
NORVEX_ENCODE_BENCH(BM_LibjpegGrey, "JpegEncode/libjpeg_same_tables_grey");
#if NORVEX_HAVE_TURBOJPEG
NORVEX_ENCODE_BENCH(BM_TurboI420, "JpegEncode/turbojpeg_q90_i420_planes");
NORVEX_ENCODE_BENCH(BM_TurboYuy2, "JpegEncode/turbojpeg_q90_422_planes");
NORVEX_ENCODE_BENCH(BM_TurboBgr, "JpegEncode/turbojpeg_q90_bgr24");
NORVEX_ENCODE_BENCH(BM_TurboGrey, "JpegEncode/turbojpeg_q90_grey");
#endif

// Each layout against libjpeg-turbo coding the same picture with the same tables.
const bool kEncodeRatios = [] {
  // Only the libjpeg runs with the same tables are paired. The TurboJPEG runs at quality 90 get no
  // ratio.
  const char* layouts[][2] = {{"i420", "i420"}, {"yuy2", "422_planes"}, {"bgr24", "bgr24"}, {"grey", "grey"}};
  for (const auto& l : layouts)
    for (const char* size : {"/0", "/1"})
      norvex_bench::AddRatio(std::string("JpegEncode/norvex_") + l[0] + size,
                             std::string("JpegEncode/libjpeg_same_tables_") + l[1] + size);
  return true;
}();
