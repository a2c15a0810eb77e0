// Pictures the decoder must refuse, each with its result number, and the marker-loop paths around
// them. Inputs are copied into buffers of exactly their size; a refused picture writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/norvex.h"
#include "tests/color/jpeg/jpeg_fixtures.h"

namespace {

using namespace jpegtest;
using Bytes = std::vector<uint8_t>;

const char kBase[] = "s420-100x75.jpg";  // 4:2:0, standard tables; decodes to 100 x 76

// Memory decode into a buffer of 0xA5 bytes large enough for any mode; checks that a refusal wrote
// nothing.
int32_t DecodeMemory(const Bytes& jpeg, int32_t mode = 3, size_t capacity = 1 << 20) {
  const Bytes src(jpeg);
  Bytes out(capacity, 0xA5);
  const int32_t r = norvex::DecodeJpgMemory(out.data(), out.size(), src.data(), int32_t(src.size()), mode);
  if (r != 0) {
    EXPECT_EQ(out, Bytes(capacity, 0xA5)) << "a refused picture wrote output";
  }
  return r;
}

int32_t DecodeFile(const Bytes& jpeg, int32_t mode = 0) {
  const std::string path = TempPath("refuse.jpg");
  WriteFile(path, jpeg);
  BITMAPINFOHEADER header{};
  header.biSize = 0x5A5A5A5A;
  Bytes out(1 << 20, 0xA5);
  const int32_t r = norvex::DecodeJpgFile(path.c_str(), &header, out.data(), out.size(), mode);
  if (r != 0) {
    EXPECT_EQ(header.biSize, 0x5A5A5A5Au);
    EXPECT_EQ(out, Bytes(out.size(), 0xA5));
  }
  std::remove(path.c_str());
  return r;
}

Bytes Edited(const char* file, uint8_t marker, size_t offset, std::initializer_list<uint8_t> bytes) {
  Bytes b = ReadFile(DataPath(file));
  const size_t at = FindMarker(b, marker);
  EXPECT_NE(at, std::string::npos);
  size_t i = at + offset;
  for (uint8_t v : bytes) b.at(i++) = v;
  return b;
}

Bytes Inserted(Bytes b, size_t at, const Bytes& bytes) {
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
  return b;
}

struct Refusal {
  const char* what;
  std::function<Bytes()> make;
  int32_t expected;
};

// Offsets from FF C0: 4 precision, 5-6 Y, 7-8 X, 9 Nf, then C, HV, Tq per component from 10.
// From FF DA: 4 Ns, then Cs, TdTa per component from 5, then Ss, Se, AhAl.
// clang-format off
const Refusal kRefusals[] = {
    {"SOF1 (extended)", [] { return Edited(kBase, 0xC0, 1, {0xC1}); }, 5},
    {"progressive", [] { return ReadFile(DataPath("progressive-100x75.jpg")); }, 5},
    {"arithmetic", [] { return ReadFile(DataPath("arithmetic-100x75.jpg")); }, 5},
    {"16-bit quantisation table", [] { return ReadFile(DataPath("quant16-100x75.jpg")); }, 1},
    {"DQT table id 4", [] { return Edited(kBase, 0xDB, 4, {0x04}); }, 12},
    {"sample precision 12", [] { return Edited(kBase, 0xC0, 4, {12}); }, 2},
    {"width 0", [] { return Edited(kBase, 0xC0, 7, {0, 0}); }, 12},
    {"height 0", [] { return Edited(kBase, 0xC0, 5, {0, 0}); }, 12},
    {"no components", [] { return Edited(kBase, 0xC0, 9, {0}); }, 12},
    {"two components", [] { return Edited(kBase, 0xC0, 9, {2}); }, 12},
    {"identifiers 2, 3, 4", [] { return Edited(kBase, 0xC0, 10, {2, 0x22, 0, 3, 0x11, 1, 4, 0x11, 1}); }, 12},
    {"repeated identifier", [] { return Edited(kBase, 0xC0, 16, {2}); }, 12},
    {"horizontal factor 5", [] { return Edited(kBase, 0xC0, 11, {0x52}); }, 12},
    {"vertical factor 3", [] { return Edited(kBase, 0xC0, 11, {0x23}); }, 12},
    {"factor 0", [] { return Edited(kBase, 0xC0, 14, {0x01}); }, 12},
    {"frame table id 4", [] { return Edited(kBase, 0xC0, 12, {4}); }, 12},
    {"chroma halved vertically", [] { return Edited(kBase, 0xC0, 11, {0x12}); }, 12},
    {"three components 2x1 with 1x1", [] { return Edited(kBase, 0xC0, 14, {0x21}); }, 12},
    // Equal factors pass the pattern check: only the limits refuse these.
    {"three components 1x3", [] { return Edited(kBase, 0xC0, 10, {1, 0x13, 0, 2, 0x13, 1, 3, 0x13, 1}); }, 12},
    {"three components 5x1", [] { return Edited(kBase, 0xC0, 10, {1, 0x51, 0, 2, 0x51, 1, 3, 0x51, 1}); }, 12},
    {"frame too large to address", [] { return Edited(kBase, 0xC0, 5, {0xFF, 0xFF, 0xFF, 0xFF}); }, 10},
    {"second frame header",
     [] {
       Bytes b = ReadFile(DataPath(kBase));
       const size_t at = FindMarker(b, 0xC0);
       const Bytes sof(b.begin() + at, b.begin() + at + 19);
       return Inserted(b, at, sof);
     },
     12},
    {"scan of two components", [] { return Edited(kBase, 0xDA, 4, {2}); }, 12},
    {"scan out of frame order", [] { return Edited(kBase, 0xDA, 5, {2, 0x11, 1, 0x00}); }, 12},
    {"scan DC table 2", [] { return Edited(kBase, 0xDA, 6, {0x20}); }, 12},
    {"scan Ss 1", [] { return Edited(kBase, 0xDA, 11, {1}); }, 6},
    {"scan Se 62", [] { return Edited(kBase, 0xDA, 12, {62}); }, 7},
    {"scan Ah/Al", [] { return Edited(kBase, 0xDA, 13, {0x10}); }, 8},
    {"DRI length 5", [] { return Inserted(ReadFile(DataPath(kBase)), 2, {0xFF, 0xDD, 0, 5, 0, 1}); }, 11},
    {"segment length 1", [] { return Inserted(ReadFile(DataPath(kBase)), 2, {0xFF, 0xE3, 0, 1}); }, 5},
    {"fill byte before a marker",
     [] {
       Bytes b = ReadFile(DataPath(kBase));
       return Inserted(b, FindMarker(b, 0xDB), {0xFF});
     },
     5},
    {"DHT class 2", [] { return Edited(kBase, 0xC4, 4, {0x20}); }, 12},
    {"DHT over-subscribed", [] { return Edited(kBase, 0xC4, 5, {3}); }, 12},
    {"DHT of more than 256 values", [] { return Edited(kBase, 0xC4, 5, {0, 255, 255}); }, 12},
    // Counts of 4,080 values: refused before the values are read into a table of 256.
    {"DHT counts of 4080 values", [] { return Edited(kBase, 0xC4, 5, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}); }, 12},
};
// clang-format on

TEST(JpegRefusals, EachGivesItsNumberAndWritesNothing) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.what);
    const Bytes jpeg = r.make();
    EXPECT_EQ(DecodeMemory(jpeg), r.expected);
    EXPECT_EQ(DecodeFile(jpeg), r.expected);
  }
}

TEST(JpegRefusals, TruncatedInput) {
  const Bytes full = ReadFile(DataPath(kBase));
  EXPECT_EQ(DecodeMemory({}), 999);
  EXPECT_EQ(MJpgDecode_Internal(nullptr, full.data(), 0, 3), 999);
  EXPECT_EQ(MJpgDecode_Internal(nullptr, full.data(), -5, 3), 999);
  // Inside a segment: the memory input runs out (999), the file ends (99).
  const Bytes inDqt(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(FindMarker(full, 0xDB) + 30));
  EXPECT_EQ(DecodeMemory(inDqt), 999);
  EXPECT_EQ(DecodeFile(inDqt), 99);
  // Inside the entropy-coded data the block being decoded fails: 3 (DC) or 4 (AC).
  const size_t scan = FindMarker(full, 0xDA) + 14;
  for (size_t cut = scan + 1; cut < full.size() - 2; cut += 97) {
    const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    const int32_t m = DecodeMemory(part), f = DecodeFile(part);
    EXPECT_TRUE(m == 3 || m == 4) << cut << ": " << m;
    EXPECT_EQ(f, m) << cut;
  }
}

TEST(JpegRefusals, OutputThatDoesNotFitIsRefused) {
  const Bytes jpeg = ReadFile(DataPath(kBase));  // 100 x 76 output
  EXPECT_EQ(DecodeMemory(jpeg, 0, 100 * 76 * 3 - 1), kJpgOutputTooSmall);
  EXPECT_EQ(DecodeMemory(jpeg, 0, 100 * 76 * 3), 0);
  EXPECT_EQ(DecodeMemory(jpeg, 1, 100 * 76 * 3 / 2 - 1), kJpgOutputTooSmall);
  EXPECT_EQ(DecodeMemory(jpeg, 2, 100 * 76 * 2 - 1), kJpgOutputTooSmall);
  EXPECT_EQ(DecodeMemory(jpeg, 3, 100 * 76 * 3 / 2 - 1), kJpgOutputTooSmall);
  EXPECT_EQ(DecodeMemory(jpeg, 4, 0), 0);  // mode 4 decodes and writes nothing
  // A refused picture still reports its size.
  norvex::JpgPicture picture{};
  EXPECT_EQ(norvex::DecodeJpgMemory(nullptr, 0, jpeg.data(), int32_t(jpeg.size()), 0, &picture), kJpgOutputTooSmall);
  EXPECT_EQ(picture.width, 100);
  EXPECT_EQ(picture.height, 76);
  EXPECT_EQ(picture.kind, 0);

  const std::string path = TempPath("fit.jpg");
  WriteFile(path, jpeg);
  BITMAPINFOHEADER header{};
  Bytes out(100 * 76 * 3 - 1, 0xA5);
  EXPECT_EQ(norvex::DecodeJpgFile(path.c_str(), &header, out.data(), out.size(), 0), kJpgOutputTooSmall);
  EXPECT_EQ(out, Bytes(out.size(), 0xA5));
  EXPECT_EQ(header.biSize, 0u);
  std::remove(path.c_str());
}

// The marker loop: what it passes over, and where a picture may end.
TEST(JpegMarkers, LeadingBytesMissingSoiAndSkippedSegments) {
  const Bytes full = ReadFile(DataPath(kBase));
  Bytes expected(100 * 76 * 3 / 2);
  ASSERT_EQ(MJpgDecode_Internal(expected.data(), full.data(), int32_t(full.size()), 3), 0);
  auto decodes = [&](const Bytes& jpeg, int32_t mode = 3) {
    Bytes out(expected.size());
    const Bytes src(jpeg);
    EXPECT_EQ(norvex::DecodeJpgMemory(out.data(), out.size(), src.data(), int32_t(src.size()), mode), 0);
    return out;
  };
  EXPECT_EQ(decodes(Inserted(full, 0, {'a', 'b', 0, 0x7F})), expected) << "bytes before the first FF";
  EXPECT_EQ(decodes(Bytes(full.begin() + 2, full.end())), expected) << "no SOI";
  Bytes big(40000 + 4, 0xFF);  // an APP2 segment of FF bytes longer than the file block
  big[0] = 0xFF, big[1] = 0xE2, big[2] = (40002 >> 8) & 0xFF, big[3] = 40002 & 0xFF;
  const Bytes withApp = Inserted(full, 2, big);
  EXPECT_EQ(decodes(withApp), expected);
  const std::string path = TempPath("app2.jpg");
  WriteFile(path, withApp);
  Bytes out(expected.size());
  int32_t w, h, k;
  EXPECT_EQ(JPEGToYUV(path.c_str(), out.data(), &w, &h, &k), 1);
  EXPECT_EQ(out, expected);
  std::remove(path.c_str());

  // Both quantisation tables in one DQT segment (length 132).
  Bytes merged = full;
  const size_t q0 = FindMarker(merged, 0xDB);
  const size_t q1 = q0 + 69;
  ASSERT_EQ(merged[q1 + 1], 0xDB);
  merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(q1), merged.begin() + static_cast<std::ptrdiff_t>(q1 + 4));
  merged[q0 + 2] = 0, merged[q0 + 3] = 132;
  EXPECT_EQ(decodes(merged), expected);
}

TEST(JpegMarkers, EmptyPictureAndMarkersThatFinish) {
  // EOI (or a restart marker) before any frame header: nothing to deliver, success.
  for (uint8_t end : {uint8_t{0xD9}, uint8_t{0xD0}, uint8_t{0xD7}}) {
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, end};
    EXPECT_EQ(DecodeMemory(jpeg, 0, 16), 0);
    const std::string path = TempPath("empty.jpg");
    WriteFile(path, jpeg);
    EXPECT_EQ(JPEGToYUV(path.c_str(), nullptr, nullptr, nullptr, nullptr), 0);
    BITMAPINFOHEADER header{};
    header.biWidth = header.biHeight = 7;
    EXPECT_EQ(norvex::DecodeJpgFile(path.c_str(), &header, nullptr, 0, 0), 0);
    EXPECT_EQ(header.biWidth, 0);
    EXPECT_EQ(header.biHeight, 0);
    EXPECT_EQ(header.biSizeImage, 0u);
    EXPECT_EQ(header.biBitCount, 24);
    std::remove(path.c_str());
  }
  // A scan before any frame header has no blocks: nothing is decoded, in every mode, by both readers and
  // by the file decoder.
  const Bytes scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x06, 0x00, 0x00, 0x3F, 0x00, 0x12, 0x34, 0xFF, 0xD9};
  for (int32_t mode = 0; mode < 4; ++mode) {
    for (const norvex::JpgReader reader : {norvex::JpgReader::kFast, norvex::JpgReader::kPlain}) {
      Bytes out(16, 0xA5);
      EXPECT_EQ(norvex::DecodeJpgMemory(out.data(), out.size(), scanFirst.data(), int32_t(scanFirst.size()), mode,
                                        nullptr, reader),
                0)
          << "mode " << mode;
    }
  }
  const std::string scanFirstPath = TempPath("scanfirst.jpg");
  WriteFile(scanFirstPath, scanFirst);
  BITMAPINFOHEADER scanFirstHeader{};
  EXPECT_EQ(norvex::DecodeJpgFile(scanFirstPath.c_str(), &scanFirstHeader, nullptr, 0, 0), 0);
  std::remove(scanFirstPath.c_str());
  // A restart marker in the marker loop finishes the picture like EOI.
  Bytes full = ReadFile(DataPath(kBase));
  Bytes expected(100 * 76 * 3 / 2), out(expected.size());
  ASSERT_EQ(MJpgDecode_Internal(expected.data(), full.data(), int32_t(full.size()), 3), 0);
  full[full.size() - 1] = 0xD4;
  ASSERT_EQ(MJpgDecode_Internal(out.data(), full.data(), int32_t(full.size()), 3), 0);
  EXPECT_EQ(out, expected);
}

TEST(JpegMarkers, RestartIntervals) {
  const Bytes full = ReadFile(DataPath("restart-100x75.jpg"));  // one MCU per interval
  const size_t raw = 100 * 76 * 3 / 2;
  Bytes expected(raw);
  ASSERT_EQ(MJpgDecode_Internal(expected.data(), full.data(), int32_t(full.size()), 3), 0);

  // RSTn codes in any order decode the same.
  Bytes shuffled = full;
  const size_t scan = FindMarker(full, 0xDA);
  int seen = 0;
  for (size_t i = scan + 14; i + 1 < shuffled.size(); ++i) {
    if (shuffled[i] == 0xFF && (shuffled[i + 1] & 0xF8) == 0xD0) shuffled[i + 1] = 0xD0 + (seen++ * 5) % 8;
  }
  ASSERT_GT(seen, 20);
  Bytes out(raw);
  ASSERT_EQ(MJpgDecode_Internal(out.data(), shuffled.data(), int32_t(shuffled.size()), 3), 0);
  EXPECT_EQ(out, expected);

  // EOI at a restart point ends the scan (its code is handed back) and finishes the picture: the MCUs
  // decoded before it match the whole picture's, and what no scan stored is zero.
  auto endedAfter = [&](int mcus) {
    size_t cut = 0;
    int markers = 0;
    for (size_t i = scan + 14; i + 1 < full.size() && cut == 0; ++i) {
      if (full[i] == 0xFF && (full[i + 1] & 0xF8) == 0xD0 && ++markers == mcus) cut = i;
    }
    EXPECT_NE(cut, 0u);
    Bytes ended(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    ended.push_back(0xFF);
    ended.push_back(0xD9);
    Bytes part(raw, 0xA5);
    EXPECT_EQ(MJpgDecode_Internal(part.data(), ended.data(), int32_t(ended.size()), 3), 0);
    return part;
  };
  auto zeroFrom = [](const Bytes& b, size_t from, size_t to) {
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to),
                       [](uint8_t v) { return v == 0; });
  };
  // After 7 MCUs of 16 x 16: one row; the Y rows below and the chroma rows below the first eight are zero.
  const Bytes part = endedAfter(7);
  for (int y = 0; y < 16; ++y) {
    EXPECT_TRUE(std::equal(part.begin() + y * 100, part.begin() + y * 100 + 100, expected.begin() + y * 100)) << y;
  }
  EXPECT_TRUE(zeroFrom(part, 16 * 100, 76 * 100));
  for (size_t plane = 100 * 76; plane < raw; plane += 50 * 38) {
    EXPECT_TRUE(std::equal(part.begin() + plane, part.begin() + plane + 8 * 50, expected.begin() + plane));
    EXPECT_TRUE(zeroFrom(part, plane + 8 * 50, plane + 38 * 50));
  }
  // After 3 MCUs: the rest of that MCU row is zero too.
  const Bytes part3 = endedAfter(3);
  for (int y = 0; y < 16; ++y) {
    EXPECT_TRUE(std::equal(part3.begin() + y * 100, part3.begin() + y * 100 + 48, expected.begin() + y * 100)) << y;
    EXPECT_TRUE(zeroFrom(part3, y * 100 + 48, y * 100 + 100)) << y;
  }
  EXPECT_TRUE(zeroFrom(part3, 16 * 100, 76 * 100));

  // A restart point without a marker goes on; the picture still decodes.
  Bytes missing = full;
  const size_t rst = FindMarker(Bytes(full.begin() + static_cast<std::ptrdiff_t>(scan) + 14, full.end()), 0xD0);
  ASSERT_NE(rst, std::string::npos);
  missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(scan + 14 + rst),
                missing.begin() + static_cast<std::ptrdiff_t>(scan + 14 + rst + 2));
  EXPECT_EQ(MJpgDecode_Internal(out.data(), missing.data(), int32_t(missing.size()), 3), 0);
}

}  // namespace
