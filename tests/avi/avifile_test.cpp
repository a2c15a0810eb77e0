// The read-only AVI file layer: structure walking, sample table, reads, formats, times and releases.
#include "platform/avifile/avifile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/avi_writer.h"

namespace {

using avitest::Options;
using avitest::Stream;
using Bytes = std::vector<uint8_t>;

// Each byte is seed + 7·i, wrapped to 8 bits, so samples of different seeds and lengths differ and
// a shifted or misplaced byte fails the comparison.
Bytes Filled(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// Each Opened writes its bytes to a temporary path and opens the file inside its own
// AVIFileInit/AVIFileExit pair. The open and stream results are stored rather than asserted, so
// each test decides which failures it expects.
struct Opened {
  explicit Opened(const Bytes& file, DWORD type = streamtypeVIDEO, LONG index = 0) {
    AVIFileInit();
    const std::string path = avitest::TempAviPath("layer.avi");
    avitest::WriteFileBytes(path, file);
    openResult = AVIFileOpenA(&file_, path.c_str(), OF_SHARE_DENY_WRITE, nullptr);
    // The stream is requested only after a successful open; otherwise streamResult stays -1.
    if (openResult == AVIERR_OK) streamResult = AVIFileGetStream(file_, &stream, type, index);
  }
  // The stream is released before the file and AVIFileExit runs last, so a check after the scope
  // expects every counter back at zero.
  ~Opened() {
    if (stream != nullptr) AVIStreamRelease(stream);
    if (file_ != nullptr) AVIFileRelease(file_);
    AVIFileExit();
  }
  // Every sample as read back, one at a time.
  std::vector<Bytes> Samples() const {
    std::vector<Bytes> all;
    for (LONG i = 0;; ++i) {
      LONG bytes = -1, count = -1;
      // The first read, with a null buffer, only asks for the size. The loop stops at the first
      // index the layer refuses, so the vector's size counts the samples found whole.
      if (AVIStreamRead(stream, i, 1, nullptr, 0, &bytes, &count) != AVIERR_OK) break;
      // One guard byte of 0xEE past the reported size catches a read that writes more than it was
      // allowed.
      Bytes b(static_cast<size_t>(bytes) + 1, 0xEE);
      LONG got = -1;
      EXPECT_EQ(AVIStreamRead(stream, i, 1, b.data(), bytes, &got, &count), AVIERR_OK);
      EXPECT_EQ(got, bytes);
      EXPECT_EQ(b.back(), 0xEE) << "read past the sample";
      b.pop_back();
      all.push_back(b);
    }
    return all;
  }
  PAVIFILE file_ = nullptr;
  PAVISTREAM stream = nullptr;
  HRESULT openResult = -1, streamResult = -1;
};

// The layer's global counters must all return to zero: every file and stream released and every
// init matched by an exit.
void ExpectAllReleased() {
  EXPECT_EQ(avifile::LiveFiles(), 0);
  EXPECT_EQ(avifile::LiveStreams(), 0);
  EXPECT_EQ(avifile::InitDepth(), 0);
}

// Samples 0, 1024, 1025 bytes, odd and even, with an audio stream before the video.
std::vector<Stream> TwoStreams() {
  // The audio stream comes first, so the video is stream 1 and a lookup by type must skip past it.
  Stream audio;
  audio.type = streamtypeAUDIO;
  audio.suffix[0] = 'w';
  audio.suffix[1] = 'b';
  audio.format = Bytes(18, 1);
  audio.samples = {Filled(11, 1), Filled(3, 2), Filled(5, 3)};
  // The video samples include an empty one and both an even (1024) and an odd (1025) size, since
  // RIFF pads odd chunks to an even length.
  Stream video = avitest::VideoStream(avitest::BitmapFormat(8, 4, 24, BI_RGB),
                                      {Filled(0, 0), Filled(1024, 1), Filled(1025, 2), Filled(7, 3), Filled(96, 4)});
  return {audio, video};
}

TEST(AviFileLayer, StructuresThatHoldTheSamples) {
  const std::vector<Stream> streams = TwoStreams();
  const std::vector<Bytes>& all = streams[1].samples;
  const struct {
    const char* what;
    Options options;
    Stream video;
    size_t samples;  // the first samples that must be found whole
  } kCases[] = {
      {"plain, no idx1", {}, streams[1], 5},
      {"with idx1", {.idx1 = true}, streams[1], 5},
      {"'rec ' lists of one round", {.recGroup = 1}, streams[1], 5},
      {"'rec ' lists every other round", {.recGroup = 2}, streams[1], 5},
      {"AVIX after two rounds", {.avixAfter = 2}, streams[1], 5},
      {"'db' chunks",
       {},
       [&] {
         Stream s = streams[1];
         s.suffix[1] = 'b';
         return s;
       }(),
       5},
      {"RIFF size past the end of the file", {.riffSizeExtra = 1000}, streams[1], 5},
      {"cut inside the last sample", {.truncateAt = 0}, streams[1], 4},
      {"a sample declaring 1 GiB", {.oversizedSample = 5}, streams[1], 2},  // chunk 5 is video sample 2
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Options options = c.options;
    Bytes file = avitest::WriteAvi({streams[0], c.video}, options);
    // Dropping the last 60 bytes leaves the final 96-byte sample incomplete, and this case expects
    // only four samples to be found.
    if (std::string(c.what).rfind("cut", 0) == 0) file.resize(file.size() - 60);
    {
      Opened o(file);
      ASSERT_EQ(o.openResult, AVIERR_OK);
      ASSERT_EQ(o.streamResult, AVIERR_OK);
      const std::vector<Bytes> got = o.Samples();
      ASSERT_EQ(got.size(), c.samples);
      for (size_t i = 0; i < c.samples; ++i) EXPECT_EQ(got[i], all[i]) << "sample " << i;
      // The length comes from the header even when fewer samples can be read.
      EXPECT_EQ(AVIStreamLength(o.stream), 5) << "from the stream header";
    }
    ExpectAllReleased();
  }
}

TEST(AviFileLayer, FormatLengthAndTime) {
  std::vector<Stream> streams = TwoStreams();
  streams[1].format = Filled(45, 9);
  // With length 0 in the header, the test expects the count of found samples (5) as the length.
  streams[1].length = 0;  // taken from the samples found
  streams[1].scale = 1;
  streams[1].rate = 15;
  {
    Opened o(avitest::WriteAvi(streams));
    ASSERT_EQ(o.streamResult, AVIERR_OK);
    LONG size = -1;
    ASSERT_EQ(AVIStreamReadFormat(o.stream, 0, nullptr, &size), AVIERR_OK);
    EXPECT_EQ(size, 45);
    Bytes format(50, 0xEE);
    // A buffer size of 20, below the format's 45 bytes, copies only 20 bytes and reports 20; byte
    // 20 keeps its 0xEE.
    size = 20;
    ASSERT_EQ(AVIStreamReadFormat(o.stream, 0, format.data(), &size), AVIERR_OK);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(Bytes(format.begin(), format.begin() + 20),
              Bytes(streams[1].format.begin(), streams[1].format.begin() + 20));
    EXPECT_EQ(format[20], 0xEE);
    EXPECT_EQ(AVIStreamLength(o.stream), 5);
    // With scale 1 and rate 15, the time is sample × 1000 / 15: 100 gives 6666.67, truncated to
    // 6666, and 15 gives exactly 1000.
    EXPECT_EQ(AVIStreamSampleToTime(o.stream, 100), 6666);
    EXPECT_EQ(AVIStreamSampleToTime(o.stream, 15), 1000);
    EXPECT_EQ(AVIStreamSampleToTime(o.stream, -1), -1);
  }
  streams[1].rate = 0;
  {
    Opened o(avitest::WriteAvi(streams));
    // A rate of 0 gives -1 instead of a division by zero.
    EXPECT_EQ(AVIStreamSampleToTime(o.stream, 5), -1);
  }
  streams[1].rate = 1;
  // 1 × 0xFFFFFFFF × 1000 / 1 is far above INT32_MAX, so the result is clamped.
  streams[1].scale = 0xFFFFFFFF;  // 64-bit product, clamped to the result's range
  {
    Opened o(avitest::WriteAvi(streams));
    EXPECT_EQ(AVIStreamSampleToTime(o.stream, 1), INT32_MAX);
  }
  // Products past 64 bits: the exact quotient, capped.
  const struct {
    // ms is sample × scale × 1000 / rate. For example, 1500000 × 4294967295 × 1000 / 3000000000 =
    // 2147483647.5, which gives 2147483647, and INT32_MAX × 3 × 1000 / 4294967295 ≈ 1499.99, which
    // gives 1499.
    uint32_t scale, rate;
    LONG sample, ms;
  } kWide[] = {
      {0xFFFFFFFF, 0xFFFFFFFF, INT32_MAX, INT32_MAX},
      {0xFFFFFFFF, 0xFFFFFFFE, 5000000, INT32_MAX},
      {0x80000000, 0xFFFFFFFF, INT32_MAX, INT32_MAX},
      {0xFFFFFFFF, 0xFFFFFFFF, 2147483, 2147483000},
      {0xFFFFFFFF, 3000000000, 1500000, 2147483647},  // 2147483647.5 truncated
      {3, 0xFFFFFFFF, INT32_MAX, 1499},               // 1499.99... truncated
  };
  for (const auto& c : kWide) {
    SCOPED_TRACE(c.sample);
    streams[1].scale = c.scale;
    streams[1].rate = c.rate;
    Opened o(avitest::WriteAvi(streams));
    EXPECT_EQ(AVIStreamSampleToTime(o.stream, c.sample), c.ms);
  }
  // Without a format chunk, even the size query reports AVIERR_NODATA.
  streams[1].hasFormat = false;
  {
    Opened o(avitest::WriteAvi(streams));
    LONG size = 0;
    EXPECT_EQ(AVIStreamReadFormat(o.stream, 0, nullptr, &size), AVIERR_NODATA);
  }
  ExpectAllReleased();
}

TEST(AviFileLayer, ReadsWholeSamples) {
  const std::vector<Stream> streams = TwoStreams();
  Opened o(avitest::WriteAvi(streams));
  ASSERT_EQ(o.streamResult, AVIERR_OK);
  LONG bytes = -1, count = -1;
  // Null buffer: the size of the samples asked for (clamped to those present).
  ASSERT_EQ(AVIStreamRead(o.stream, 1, 3, nullptr, 0, &bytes, &count), AVIERR_OK);
  // Samples 1 to 3 total 1024 + 1025 + 7 = 2056 bytes.
  EXPECT_EQ(bytes, 1024 + 1025 + 7);
  EXPECT_EQ(count, 3);
  // Only samples 3 and 4 exist from index 3, so 7 + 96 = 103 bytes and a count of 2.
  ASSERT_EQ(AVIStreamRead(o.stream, 3, 10, nullptr, 0, &bytes, &count), AVIERR_OK);
  EXPECT_EQ(bytes, 7 + 96);
  EXPECT_EQ(count, 2);
  // As many whole samples as fit.
  Bytes buffer(3000, 0xEE);
  // A buffer of 2055 is one byte short of 2056, so only 1024 + 1025 = 2049 bytes fit, and byte
  // 2049 must stay untouched.
  ASSERT_EQ(AVIStreamRead(o.stream, 1, 3, buffer.data(), 2055, &bytes, &count), AVIERR_OK);
  EXPECT_EQ(bytes, 2049);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(buffer[2049], 0xEE);
  // A single sample larger than the buffer is an error, not a partial read.
  EXPECT_EQ(AVIStreamRead(o.stream, 2, 1, buffer.data(), 1024, &bytes, &count), AVIERR_BUFFERTOOSMALL);
  // Index 5 is one past the last sample and -1 is before the first; both are bad parameters.
  EXPECT_EQ(AVIStreamRead(o.stream, 5, 1, nullptr, 0, &bytes, &count), AVIERR_BADPARAM);
  EXPECT_EQ(AVIStreamRead(o.stream, -1, 1, nullptr, 0, &bytes, &count), AVIERR_BADPARAM);
  ASSERT_EQ(AVIStreamRead(o.stream, 0, 1, buffer.data(), 0, &bytes, &count), AVIERR_OK);  // the empty sample
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(count, 1);
}

TEST(AviFileLayer, StreamsByType) {
  const Bytes file = avitest::WriteAvi(TwoStreams());
  {
    Opened o(file, streamtypeAUDIO);
    ASSERT_EQ(o.streamResult, AVIERR_OK);
    EXPECT_EQ(o.Samples(), TwoStreams()[0].samples);
  }
  {
    // Type 0 selects by index across all streams, so index 1 is the five-sample video.
    Opened o(file, 0, 1);  // any type: the second stream
    ASSERT_EQ(o.streamResult, AVIERR_OK);
    EXPECT_EQ(o.Samples().size(), 5u);
  }
  {
    // There is only one video stream, so video index 1 fails and leaves the pointer null.
    Opened o(file, streamtypeVIDEO, 1);
    EXPECT_EQ(o.streamResult, AVIERR_NODATA);
    EXPECT_EQ(o.stream, nullptr);
  }
  ExpectAllReleased();
}

TEST(AviFileLayer, RefusesWhatItCannotOpen) {
  Bytes notAvi = avitest::WriteAvi(TwoStreams());
  // Byte 8 begins the form type after 'RIFF' and the size.
  notAvi[8] = 'W';  // RIFF 'WVI '
  const struct {
    const char* what;
    Bytes file;
    UINT mode;
    HRESULT expected;
  } kCases[] = {
      {"another RIFF form", notAvi, OF_READ, AVIERR_BADFORMAT},
      {"not RIFF", Bytes(100, 'x'), OF_READ, AVIERR_BADFORMAT},
      {"shorter than a RIFF header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0}, OF_READ, AVIERR_BADFORMAT},
      {"empty", Bytes{}, OF_READ, AVIERR_BADFORMAT},
      {"a write mode", avitest::WriteAvi(TwoStreams()), 0x0002, AVIERR_READONLY},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    AVIFileInit();
    const std::string path = avitest::TempAviPath("refused.avi");
    avitest::WriteFileBytes(path, c.file);
    // The pointer is preset to non-null to show that a failed open writes nullptr.
    PAVIFILE f = reinterpret_cast<PAVIFILE>(1);
    EXPECT_EQ(AVIFileOpenA(&f, path.c_str(), c.mode, nullptr), c.expected);
    EXPECT_EQ(f, nullptr);
    AVIFileExit();
    ExpectAllReleased();
  }
  AVIFileInit();
  PAVIFILE f = nullptr;
  // A missing file gives AVIERR_FILEOPEN, distinct from the BADFORMAT of a file that exists.
  EXPECT_EQ(AVIFileOpenA(&f, avitest::TempAviPath("missing.avi").c_str(), OF_READ, nullptr), AVIERR_FILEOPEN);
  AVIFileExit();
  const std::string path = avitest::TempAviPath("uninitialised.avi");
  avitest::WriteFileBytes(path, avitest::WriteAvi(TwoStreams()));
  // After the matching AVIFileExit, the depth is 0 and an open must fail.
  EXPECT_NE(AVIFileOpenA(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK) << "outside AVIFileInit";
  ExpectAllReleased();
}

TEST(AviFileLayer, ReferenceCounts) {
  // Two inits raise the depth to 2, which needs two exits.
  AVIFileInit();
  AVIFileInit();
  const std::string path = avitest::TempAviPath("refs.avi");
  avitest::WriteFileBytes(path, avitest::WriteAvi(TwoStreams()));
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM a = nullptr, b = nullptr;
  ASSERT_EQ(AVIFileGetStream(f, &a, streamtypeVIDEO, 0), AVIERR_OK);
  ASSERT_EQ(AVIFileGetStream(f, &b, streamtypeAUDIO, 0), AVIERR_OK);
  EXPECT_EQ(avifile::LiveStreams(), 2);
  // Release returns the remaining count; each stream holds one reference to the file, so 2 remain
  // and the file stays live.
  EXPECT_EQ(AVIFileRelease(f), 2u);  // the streams still hold the file
  EXPECT_EQ(avifile::LiveFiles(), 1);
  EXPECT_EQ(AVIStreamAddRef(a), 2u);
  EXPECT_EQ(AVIStreamRelease(a), 1u);
  LONG bytes = 0;
  EXPECT_EQ(AVIStreamRead(a, 2, 1, nullptr, 0, &bytes, nullptr), AVIERR_OK);  // still readable
  EXPECT_EQ(bytes, 1025);
  EXPECT_EQ(AVIStreamRelease(a), 0u);
  // The last stream release drops the file's count to zero and frees it.
  EXPECT_EQ(AVIStreamRelease(b), 0u);
  EXPECT_EQ(avifile::LiveFiles(), 0);
  AVIFileExit();
  EXPECT_EQ(avifile::InitDepth(), 1);
  AVIFileExit();
  // A third exit at depth 0 leaves the depth at 0.
  AVIFileExit();  // never below zero
  ExpectAllReleased();
}

}  // namespace
