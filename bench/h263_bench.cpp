// H.263 encoding and decoding at 176x144, 352x288 and 640x480 (an I picture and seven P pictures of
// moving content), beside libavcodec's h263 encoder and decoder (h263p for 640x480, a size plain H.263
// has no code for) at the same fixed quantiser; decoding to BGR24 beside libavcodec's decoder followed by
// libswscale's YUV420P to BGR24 of each picture. Counters: pictures per second, bytes per picture and
// the luma PSNR of the decoded pictures against the source.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "codec/h263/h263_decoder.h"
#include "codec/norvex.h"
#include "tests/h263/h263_pictures.h"

#if NORVEX_HAVE_AVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#if NORVEX_HAVE_SWSCALE
#include <libswscale/swscale.h>
#endif
}
#endif

namespace {

using norvex::h263::test::InLayout;
using norvex::h263::test::Layout;
using norvex::h263::test::MakePlanes;

// Times H.263 encoding and decoding of cached eight-picture I420 sequences at each size, ours
// against libavcodec when it is built in. OurStream encodes a sequence once with H263Compress into
// per-picture byte vectors, which OursDecode, FfmpegDecode and FfmpegDecodeSwscale all decode; at
// 640x480 WithCustomFormat first rewrites each picture header so that libavcodec accepts the size.
// AvEncoder and AvDecoder wrap libavcodec's send and receive calls. Quality counters come after
// each timing loop from a separate encode, and kPairs registers the ratio pairs by run name.
constexpr int kPictures = 8;
// Both encoders use it: ours takes it directly, and libavcodec takes it as a fixed quantiser
// through AV_CODEC_FLAG_QSCALE and global_quality.
constexpr int kQuantiser = 8;

struct Sequence {
  int32_t w, h;
  std::vector<std::vector<uint8_t>> pictures;  // I420
};

// Matches on width alone. Entries live on the heap and are never freed, so the references handed
// out stay valid as the cache grows.
const Sequence& SequenceOf(int32_t w, int32_t h) {
  static std::vector<Sequence*> cache;
  for (Sequence* s : cache)
    if (s->w == w) return *s;
  auto* s = new Sequence{w, h, {}};
  for (int i = 0; i < kPictures; ++i) s->pictures.push_back(InLayout(MakePlanes(w, h, i), Layout::kI420));
  cache.push_back(s);
  return *s;
}

// A mean squared error e over n samples gives 10*log10(255^2/e), so an error of 1 everywhere gives
// about 48.13 dB; identical input returns 99 instead of dividing by zero.
double LumaPsnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double se = 0;
  for (size_t i = 0; i < n; ++i) se += double(a[i] - b[i]) * (a[i] - b[i]);
  return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

// Our stream of the sequence: one picture per entry.
std::vector<std::vector<uint8_t>> OurStream(const Sequence& seq) {
  BITMAPINFOHEADER b{};
  b.biSize = sizeof b;
  b.biWidth = seq.w;
  b.biHeight = seq.h;
  b.biBitCount = 12;
  b.biCompression = MakeFourCC('I', '4', '2', '0');
  const intptr_t enc = H263Open(&b);
  std::vector<std::vector<uint8_t>> out;
  std::vector<uint8_t> buf(65536);
  for (int i = 0; i < kPictures; ++i) {
    // Picture 0 is the only one requested as intra; a result of 1 or less stores an empty picture
    // rather than a byte count.
    const int32_t n = H263Compress(enc, i == 0, kQuantiser, buf.data(), seq.pictures[i].data());
    out.emplace_back(buf.begin(), buf.begin() + (n > 1 ? n : 0));
  }
  H263Close(enc);
  return out;
}

void OursEncode(benchmark::State& state) {
  const Sequence& seq = SequenceOf(int32_t(state.range(0)), int32_t(state.range(1)));
  BITMAPINFOHEADER b{};
  b.biSize = sizeof b;
  b.biWidth = seq.w;
  b.biHeight = seq.h;
  b.biBitCount = 12;
  b.biCompression = MakeFourCC('I', '4', '2', '0');
  const intptr_t enc = H263Open(&b);
  std::vector<uint8_t> buf(65536);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int i = 0; i < kPictures; ++i)
      bytes += size_t(H263Compress(enc, i == 0, kQuantiser, buf.data(), seq.pictures[i].data()));
    benchmark::DoNotOptimize(buf.data());
  }
  H263Close(enc);
  // Quality: our decoder on our stream, against the source.
  const auto stream = OurStream(seq);
  norvex::h263::H263DecoderState* dec = norvex::h263::H263DecOpen();
  std::vector<uint8_t> rgb(size_t(seq.w) * 480 * 3);
  double psnr = 0;
  for (int i = 0; i < kPictures; ++i) {
    norvex::h263::H263DecDecodeToRgb(dec, stream[i].data(), stream[i].size(), rgb.data(), rgb.size());
    // The first w*h bytes of the decoder's reference frame are compared with the source's Y plane.
    const uint8_t* f = norvex::h263::H263DecReferenceFrame(dec, nullptr, nullptr);
    psnr += LumaPsnr(f, seq.pictures[i].data(), size_t(seq.w) * seq.h);
  }
  norvex::h263::H263DecClose(dec);
  state.counters["pictures/s"] =
      benchmark::Counter(double(state.iterations()) * kPictures, benchmark::Counter::kIsRate);
  state.counters["bytes/picture"] = double(bytes) / kPictures;
  state.counters["PSNR_Y"] = psnr / kPictures;
}

// Decoding to BGR24 (range 2 = 1), or to the frame only (range 2 = 0), which is what libavcodec does.
void OursDecode(benchmark::State& state) {
  const Sequence& seq = SequenceOf(int32_t(state.range(0)), int32_t(state.range(1)));
  const auto stream = OurStream(seq);
  norvex::h263::H263DecoderState* dec = norvex::h263::H263DecOpen();
  std::vector<uint8_t> rgb(size_t(seq.w) * seq.h * 3);
  uint8_t* out = state.range(2) ? rgb.data() : nullptr;
  // The same decoder serves every pass; each pass begins again with stream[0], the intra picture.
  for (auto _ : state) {
    for (int i = 0; i < kPictures; ++i)
      norvex::h263::H263DecDecodeToRgb(dec, stream[i].data(), stream[i].size(), out, out ? rgb.size() : 0);
    benchmark::DoNotOptimize(rgb.data());
  }
  norvex::h263::H263DecClose(dec);
  state.counters["pictures/s"] =
      benchmark::Counter(double(state.iterations()) * kPictures, benchmark::Counter::kIsRate);
}

BENCHMARK(OursEncode)->Args({176, 144})->Args({352, 288})->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(OursDecode)
    ->Args({176, 144, 0})
    ->Args({352, 288, 0})
    ->Args({640, 480, 0})
    ->Args({176, 144, 1})
    ->Args({352, 288, 1})
    ->Args({640, 480, 1})
    ->Unit(benchmark::kMillisecond);

#if NORVEX_HAVE_AVCODEC

struct AvEncoder {
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
  AvEncoder(int w, int h) {
    const AVCodec* codec = avcodec_find_encoder(w == 640 ? AV_CODEC_ID_H263P : AV_CODEC_ID_H263);
    ctx = avcodec_alloc_context3(codec);
    ctx->width = w;
    ctx->height = h;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, 25};
    ctx->gop_size = kPictures;
    ctx->max_b_frames = 0;
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * kQuantiser;
    avcodec_open2(ctx, codec, nullptr);
    frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = w;
    frame->height = h;
    av_frame_get_buffer(frame, 0);
    pkt = av_packet_alloc();
  }
  ~AvEncoder() {
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  // Encodes one picture; appends the packet bytes to out.
  void Encode(const std::vector<uint8_t>& i420, int64_t pts, std::vector<uint8_t>* out) {
    av_frame_make_writable(frame);
    const int w = ctx->width, h = ctx->height;
    // Rows are copied one by one because linesize may exceed the width. In the I420 input U starts
    // at w*h and V at w*h*5/4, which is 25344 and 31680 at 176x144.
    for (int r = 0; r < h; ++r) std::memcpy(frame->data[0] + r * frame->linesize[0], &i420[size_t(r) * w], size_t(w));
    for (int r = 0; r < h / 2; ++r) {
      std::memcpy(frame->data[1] + r * frame->linesize[1], &i420[size_t(w) * h + size_t(r) * (w / 2)], size_t(w / 2));
      std::memcpy(frame->data[2] + r * frame->linesize[2], &i420[size_t(w) * h * 5 / 4 + size_t(r) * (w / 2)],
                  size_t(w / 2));
    }
    frame->pts = pts;
    // pts keeps counting across passes, so the multiples of 8 fall on each pass's first picture
    // and force it to be intra.
    frame->pict_type = pts % kPictures == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    avcodec_send_frame(ctx, frame);
    // Drains every packet that is ready; with out null the bytes are dropped.
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      if (out) out->insert(out->end(), pkt->data, pkt->data + pkt->size);
      av_packet_unref(pkt);
    }
  }
};

struct AvDecoder {
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  AvDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H263);
    ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
  }
  ~AvDecoder() {
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  // Decodes one picture; the frame holds it afterwards.
  bool Decode(const std::vector<uint8_t>& picture) {
    std::vector<uint8_t> padded(picture);
    // libavcodec needs AV_INPUT_BUFFER_PADDING_SIZE readable bytes past the data; they are zero
    // and are not counted in pkt->size.
    padded.resize(picture.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    pkt->data = padded.data();
    pkt->size = int(picture.size());
    if (avcodec_send_packet(ctx, pkt) < 0) return false;
    // True only when this packet yields a frame at once.
    return avcodec_receive_frame(ctx, frame) == 0;
  }
};

void FfmpegEncode(benchmark::State& state) {
  const Sequence& seq = SequenceOf(int32_t(state.range(0)), int32_t(state.range(1)));
  AvEncoder enc(seq.w, seq.h);
  int64_t pts = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out;
    for (int i = 0; i < kPictures; ++i) enc.Encode(seq.pictures[i], pts++, &out);
    bytes = out.size();
  }
  // Quality: a fresh encode of the sequence, decoded by libavcodec.
  AvEncoder fresh(seq.w, seq.h);
  AvDecoder dec;
  double psnr = 0;
  int decoded = 0;
  for (int i = 0; i < kPictures; ++i) {
    std::vector<uint8_t> pic;
    fresh.Encode(seq.pictures[i], i, &pic);
    // Pictures that do not decode are left out, and PSNR is averaged over the decoded count.
    if (!dec.Decode(pic)) continue;
    std::vector<uint8_t> y(size_t(seq.w) * seq.h);
    for (int r = 0; r < seq.h; ++r)
      std::memcpy(&y[size_t(r) * seq.w], dec.frame->data[0] + r * dec.frame->linesize[0], size_t(seq.w));
    psnr += LumaPsnr(y.data(), seq.pictures[i].data(), y.size());
    ++decoded;
  }
  state.counters["pictures/s"] =
      benchmark::Counter(double(state.iterations()) * kPictures, benchmark::Counter::kIsRate);
  state.counters["bytes/picture"] = double(bytes) / kPictures;
  state.counters["PSNR_Y"] = decoded ? psnr / decoded : 0;
}

// Our stream of 640x480 with an extended picture header (custom size) so that libavcodec reads it.
std::vector<uint8_t> WithCustomFormat(const std::vector<uint8_t>& pic, int w, int h) {
  std::vector<uint8_t> out;
  size_t n = 0;
  // Appends count bits of v, most significant first, and adds a zero byte each time n, the number
  // of bits written, reaches a multiple of 8.
  auto put = [&](uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i, ++n) {
      if (n % 8 == 0) out.push_back(0);
      out.back() = uint8_t(out.back() | (((v >> i) & 1) << (7 - n % 8)));
    }
  };
  // Reads count bits of the original picture from bit offset at, most significant first.
  auto field = [&](size_t at, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 1 | ((pic[(at + i) / 8] >> (7 - (at + i) % 8)) & 1);
    return v;
  };
  // The first 22 bits are rewritten as a constant and bits 22..29 are copied; the puts that follow
  // are constants apart from one bit taken from the 13 bits at offset 30, the size, and bits
  // 43..47.
  put(0x20, 22);
  put(field(22, 8), 8);
  put(0b10000111, 8);
  put(0b001, 3);
  put(0b110, 3);
  put(0, 11);
  put(0b1000, 4);
  put((field(30, 13) & 0x10) ? 1 : 0, 3);
  put(0, 3);
  put(0b001, 3);
  put(0, 1);
  put(0b0001, 4);
  // Width and height in the header: 640/4-1 = 159 and 480/4 = 120, each in 9 bits with a 1 bit
  // between them.
  put(uint32_t(w / 4 - 1), 9);
  put(1, 1);
  put(uint32_t(h / 4), 9);
  put(field(43, 5), 5);
  put(0, 1);
  // The rest of the original, from bit 50 on, is copied bit by bit, so bits 48 and 49 are dropped;
  // the last byte is padded with zero bits.
  for (size_t i = 50; i < pic.size() * 8; ++i) put((pic[i / 8] >> (7 - i % 8)) & 1, 1);
  return out;
}

// libavcodec's decoder on our stream (the same bits as OursDecode).
void FfmpegDecode(benchmark::State& state) {
  const Sequence& seq = SequenceOf(int32_t(state.range(0)), int32_t(state.range(1)));
  auto stream = OurStream(seq);
  // Only 640x480 needs the rewritten header; the other sizes go to libavcodec as our encoder wrote
  // them.
  if (seq.w == 640)
    for (auto& p : stream) p = WithCustomFormat(p, seq.w, seq.h);
  for (auto _ : state) {
    // Opening the decoder stays out of the timed section.
    state.PauseTiming();
    AvDecoder dec;  // a fresh decoder per pass, so that the first picture is an I picture again
    state.ResumeTiming();
    for (int i = 0; i < kPictures; ++i) dec.Decode(stream[i]);
    benchmark::DoNotOptimize(dec.frame->data[0]);
  }
  state.counters["pictures/s"] =
      benchmark::Counter(double(state.iterations()) * kPictures, benchmark::Counter::kIsRate);
}

BENCHMARK(FfmpegEncode)->Args({176, 144})->Args({352, 288})->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(FfmpegDecode)->Args({176, 144})->Args({352, 288})->Args({640, 480})->Unit(benchmark::kMillisecond);

#if NORVEX_HAVE_SWSCALE
// libavcodec's decoder, then libswscale's YUV420P to bottom-up BGR24 of each picture (our AVI output).
void FfmpegDecodeSwscale(benchmark::State& state) {
  const Sequence& seq = SequenceOf(int32_t(state.range(0)), int32_t(state.range(1)));
  auto stream = OurStream(seq);
  if (seq.w == 640)
    for (auto& p : stream) p = WithCustomFormat(p, seq.w, seq.h);
  SwsContext* sws = sws_getContext(seq.w, seq.h, AV_PIX_FMT_YUV420P, seq.w, seq.h, AV_PIX_FMT_BGR24, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
  std::vector<uint8_t> rgb(size_t(seq.w) * seq.h * 3);
  // bottom starts at the last row and up is a negative stride, so the top source row lands at the
  // end of the buffer: at 176x144 the offset is 176*3*143 = 75504 and the stride is -528.
  uint8_t* bottom[1] = {rgb.data() + size_t(seq.w) * 3 * (seq.h - 1)};
  const int up[1] = {-3 * seq.w};
  for (auto _ : state) {
    state.PauseTiming();
    AvDecoder dec;
    state.ResumeTiming();
    for (int i = 0; i < kPictures; ++i) {
      if (!dec.Decode(stream[i])) continue;
      sws_scale(sws, dec.frame->data, dec.frame->linesize, 0, seq.h, bottom, up);
    }
    benchmark::DoNotOptimize(rgb.data());
  }
  sws_freeContext(sws);
  state.counters["pictures/s"] =
      benchmark::Counter(double(state.iterations()) * kPictures, benchmark::Counter::kIsRate);
}

BENCHMARK(FfmpegDecodeSwscale)->Args({176, 144})->Args({352, 288})->Args({640, 480})->Unit(benchmark::kMillisecond);
#endif

// Pairs are added by run name, with the arguments joined by '/': our decode with range 2 = 0 is
// paired with plain libavcodec decoding, and with range 2 = 1 against decoding plus libswscale.
// The runner prints only pairs for which it has both times, so a pair whose libswscale benchmark
// is not built is left out.
const bool kPairs = [] {
  for (const char* size : {"176/144", "352/288", "640/480"}) {
    const std::string s = size;
    norvex_bench::AddRatio("OursEncode/" + s, "FfmpegEncode/" + s);
    norvex_bench::AddRatio("OursDecode/" + s + "/0", "FfmpegDecode/" + s);
    norvex_bench::AddRatio("OursDecode/" + s + "/1", "FfmpegDecodeSwscale/" + s);
  }
  return true;
}();

#endif

}  // namespace
