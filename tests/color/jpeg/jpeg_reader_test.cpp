// The fast scan reader against the plain one, byte for byte, on valid and corrupted pictures; and the
// flat-block shortcut against the inverse DCT.
#include <gtest/gtest.h>

#include <random>

#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/color/jpeg/jpeg_scan.h"
#include "codec/core/jpeg_tables.h"
#include "tests/color/jpeg/jpeg_fixtures.h"

namespace {

using namespace jpegtest;
using Bytes = std::vector<uint8_t>;

struct Result {
  int32_t code;
  Bytes out;
  uint32_t plainBlocks;
};

constexpr size_t kLargestOutput = size_t(640) * 480 * 3;  // the largest bundled picture

// Output room for every mode of a picture of the (first) frame header's size: width rounded up to 4,
// height to 2.
size_t OutputRoom(const Bytes& jpeg) {
  const size_t sof = FindMarker(jpeg, 0xC0);
  if (sof == std::string::npos || sof + 9 > jpeg.size()) return kLargestOutput;
  const size_t h = size_t(jpeg[sof + 5]) << 8 | jpeg[sof + 6], w = size_t(jpeg[sof + 7]) << 8 | jpeg[sof + 8];
  return 3 * ((w + 3) & ~size_t{3}) * ((h + 1) & ~size_t{1});
}

Result Decode(const Bytes& jpeg, int32_t mode, norvex::JpgReader reader, size_t room) {
  const Bytes src(jpeg);  // exactly its size
  Result r{0, Bytes(room, 0x3C), 0};
  norvex::JpgPicture picture{};
  r.code = norvex::DecodeJpgMemory(r.out.data(), r.out.size(), src.data(), int32_t(src.size()), mode, &picture, reader);
  r.plainBlocks = picture.plainBlocks;
  return r;
}

TEST(JpegReader, FastAndPlainAgreeOnValidPictures) {
  for (const char* file :
       {"photo-640x480.jpg", "restart-100x75.jpg", "restart422-wizard.jpg", "q100-wizard.jpg", "grey22-100x75.jpg",
        "ff444-100x75.jpg", "app1thumb-200x255.jpg", "restartgrey-100x75.jpg", "restart444-100x75.jpg"}) {
    const Bytes jpeg = ReadFile(DataPath(file));
    const Result fast = Decode(jpeg, 3, norvex::JpgReader::kFast, kLargestOutput);
    const Result plain = Decode(jpeg, 3, norvex::JpgReader::kPlain, kLargestOutput);
    EXPECT_EQ(fast.code, 0) << file;
    EXPECT_EQ(plain.code, 0) << file;
    EXPECT_TRUE(fast.out == plain.out) << file;
    // The fast reader decodes every block of a clean picture itself, the last ones before a marker too.
    EXPECT_EQ(fast.plainBlocks, 0u) << file;
  }
}

// Corrupted entropy data, markers dropped into the scan, truncations: the same result and the same
// bytes, and (under the sanitizers) no access outside a buffer.
// The 600 rounds in shards of 100 that run side by side; each shard draws the damage of every round
// before its own, so every round gets the same damage as in one run.
class CorruptedPictures : public testing::TestWithParam<int> {};

TEST_P(CorruptedPictures, FastAndPlainAgree) {
  std::mt19937 rng(1234);
  const char* files[] = {"s420-100x75.jpg", "restart-100x75.jpg", "s422-100x75.jpg",
                         "grey-33x17.jpg",  "ff444-100x75.jpg",   "q5-wizard.jpg"};
  const int first = GetParam() * 100, end = first + 100;
  int outcomes[1000] = {};
  for (int round = 0; round < end; ++round) {
    Bytes jpeg = ReadFile(DataPath(files[round % 6]));
    // Sized by the picture before it is damaged: a damaged header that asks for more is refused.
    const size_t room = OutputRoom(jpeg);
    const size_t scan = FindMarker(jpeg, 0xDA);
    std::uniform_int_distribution<size_t> anywhere(0, jpeg.size() - 1), inScan(scan + 14, jpeg.size() - 3);
    switch (round % 4) {
      case 0:  // a few random bytes in the entropy data
        for (int i = 0; i < 3; ++i) jpeg[inScan(rng)] = uint8_t(rng());
        break;
      case 1: {  // a marker inside the entropy data
        const size_t at = inScan(rng);
        jpeg[at] = 0xFF;
        jpeg[at + 1] = uint8_t(0xC0 + rng() % 64);
        break;
      }
      case 2:  // cut anywhere
        jpeg.resize(anywhere(rng) + 1);
        break;
      default:  // any byte anywhere, headers included
        jpeg[anywhere(rng)] = uint8_t(rng());
        jpeg[anywhere(rng)] ^= uint8_t(1u << (rng() % 8));
        break;
    }
    const int32_t mode = int32_t(rng() % 4);
    if (round < first) continue;
    const Result fast = Decode(jpeg, mode, norvex::JpgReader::kFast, room);
    const Result plain = Decode(jpeg, mode, norvex::JpgReader::kPlain, room);
    ASSERT_EQ(fast.code, plain.code) << "round " << round;
    ASSERT_TRUE(fast.out == plain.out) << "round " << round;
    ++outcomes[fast.code];
  }
  EXPECT_GT(outcomes[0], 0);
  EXPECT_GT(outcomes[3] + outcomes[4], 0);
}

INSTANTIATE_TEST_SUITE_P(JpegReader, CorruptedPictures, testing::Range(0, 6));

// Input that ends right after the FF of a stuffed FF 00: the 00 that follows in memory is not input,
// so the fast reader's bulk fill must stop where the plain reader does.
TEST(JpegReader, InputEndingInFFIsNotReadPast) {
  const Bytes jpeg = ReadFile(DataPath("q100-wizard.jpg"));
  const size_t scan = FindMarker(jpeg, 0xDA);
  int cuts = 0;
  for (size_t i = scan + 14; i + 1 < jpeg.size() && cuts < 50; ++i) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] != 0) continue;
    ++cuts;
    Bytes fast(size_t(3) * 160 * 160, 0x3C), plain(fast);
    const int32_t length = int32_t(i + 1);
    const int32_t a =
        norvex::DecodeJpgMemory(fast.data(), fast.size(), jpeg.data(), length, 3, nullptr, norvex::JpgReader::kFast);
    const int32_t b =
        norvex::DecodeJpgMemory(plain.data(), plain.size(), jpeg.data(), length, 3, nullptr, norvex::JpgReader::kPlain);
    ASSERT_EQ(a, b) << "cut at " << i;
    ASSERT_TRUE(fast == plain) << "cut at " << i;
  }
  EXPECT_GT(cuts, 10);
}

// The fast reader loads several bytes at once and decodes small MCUs a few at a time: at every place of
// the entropy data, the data cut there, a stuffed FF 00, a restart marker and the end of the picture put
// there give the plain reader's result and bytes (also grey, with restart intervals that end inside a
// group of MCUs and inside a row). To I420, the fast reader reduces the chroma of 4:2:2 and 4:4:4 MCU
// rows as it goes, also of a row that a marker at a restart point leaves unfinished (the markers only).
TEST(JpegReader, FastAndPlainAgreeWithAnFFAnywhere) {
  const struct {
    const char* file;
    int32_t mode;
    int firstVariant;
  } cases[] = {{"s420-100x75.jpg", 3, 0},
               {"restart-100x75.jpg", 3, 0},
               {"restartgrey-100x75.jpg", 3, 0},
               {"restart422-100x75.jpg", norvex::kJpgOutI420, 2},
               {"restart444-100x75.jpg", norvex::kJpgOutI420, 2}};
  for (const auto& [file, mode, firstVariant] : cases) {
    const Bytes jpeg = ReadFile(DataPath(file));
    const size_t room = OutputRoom(jpeg);
    const size_t sos = FindMarker(jpeg, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    const size_t data = sos + 2 + (size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
    int decoded = 0;
    for (size_t at = data; at + 2 < jpeg.size(); ++at) {
      for (int variant = firstVariant; variant < 4; ++variant) {
        Bytes damaged(jpeg);
        if (variant == 0) {
          damaged.resize(at);
        } else {
          damaged[at] = 0xFF;
          damaged[at + 1] = variant == 1 ? 0x00 : variant == 2 ? 0xD0 : 0xD9;
        }
        const Result fast = Decode(damaged, mode, norvex::JpgReader::kFast, room);
        const Result plain = Decode(damaged, mode, norvex::JpgReader::kPlain, room);
        ASSERT_EQ(fast.code, plain.code) << file << " at " << at << " variant " << variant;
        ASSERT_TRUE(fast.out == plain.out) << file << " at " << at << " variant " << variant;
        decoded += fast.code == 0;
      }
    }
    EXPECT_GT(decoded, 100) << file;
  }
}

// A second scan over the whole picture that stops at a restart point (the end of the picture there):
// the MCUs after it keep the first scan's samples, also where the second scan stopped inside an MCU
// row whose chroma the fast reader reduces to I420.
TEST(JpegReader, ASecondScanThatStopsAtARestartPoint) {
  for (const char* file : {"restart422-100x75.jpg", "restart444-100x75.jpg"}) {
    const Bytes jpeg = ReadFile(DataPath(file));
    const size_t sos = FindMarker(jpeg, 0xDA), eoi = jpeg.size() - 2;
    ASSERT_NE(sos, std::string::npos);
    const size_t data = sos + 2 + (size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
    int stops = 0;
    for (size_t at = data; at + 1 < eoi; ++at) {
      if (jpeg[at] != 0xFF || (jpeg[at + 1] & 0xF8) != 0xD0) continue;
      ++stops;
      Bytes twice(jpeg.begin(), jpeg.begin() + eoi);
      twice.insert(twice.end(), jpeg.begin() + sos, jpeg.begin() + at);
      twice.insert(twice.end(), {0xFF, 0xD9});
      for (const int32_t mode : {int32_t{norvex::kJpgOutI420}, int32_t{3}}) {
        const Result fast = Decode(twice, mode, norvex::JpgReader::kFast, OutputRoom(jpeg));
        const Result plain = Decode(twice, mode, norvex::JpgReader::kPlain, OutputRoom(jpeg));
        ASSERT_EQ(fast.code, 0) << file << " at " << at;
        ASSERT_EQ(plain.code, 0) << file << " at " << at;
        ASSERT_TRUE(fast.out == plain.out) << file << " at " << at << " mode " << mode;
      }
    }
    EXPECT_GT(stops, 10) << file;
  }
}

TEST(JpegScan, FlatBlockShortcutMatchesTheInverseDct) {
  std::mt19937 rng(99);
  int32_t in[64] = {}, out[64];
  for (int64_t i = -40000; i <= 40000 + 20000; ++i) {
    // Every value a real picture can give, then random 32-bit ones (corrupt data wraps).
    const int32_t dc = i <= 40000 ? int32_t(i) : int32_t(rng());
    in[0] = dc;
    norvex::InverseDct8x8(in, out);
    const int32_t flat = norvex::JpgFlatBlockValue(dc);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(out[k], flat) << dc;
  }
}

}  // namespace

namespace {

// The file decoder reads the file's own tables: corrupt them (and the data) and compare the readers.
TEST(JpegReader, FastAndPlainAgreeOnCorruptedTablesOfFiles) {
  std::mt19937 rng(777);
  const char* files[] = {"opt420-200x255.jpg", "optgrey-33x17.jpg", "optrestart-100x75.jpg", "im444-100x75.jpg"};
  const std::string path = TempPath("tables.jpg");
  int decoded = 0;
  for (int round = 0; round < 200; ++round) {
    Bytes jpeg = ReadFile(DataPath(files[round % 4]));
    const size_t dht = FindMarker(jpeg, 0xC4);
    std::uniform_int_distribution<size_t> inTables(dht + 4, dht + 40), anywhere(dht, jpeg.size() - 1);
    jpeg[inTables(rng)] = uint8_t(rng());
    if (round % 2) jpeg[anywhere(rng)] = uint8_t(rng());
    WriteFile(path, jpeg);
    Bytes fast(size_t(200) * 256 * 3, 0x11), plain(fast.size(), 0x11);
    BITMAPINFOHEADER hf{}, hp{};
    const int32_t a = norvex::DecodeJpgFile(path.c_str(), &hf, fast.data(), fast.size(), round % 3 == 0 ? 0 : 3,
                                            norvex::JpgReader::kFast);
    const int32_t b = norvex::DecodeJpgFile(path.c_str(), &hp, plain.data(), plain.size(), round % 3 == 0 ? 0 : 3,
                                            norvex::JpgReader::kPlain);
    ASSERT_EQ(a, b) << round;
    ASSERT_TRUE(fast == plain) << round;
    decoded += a == 0;
  }
  EXPECT_GT(decoded, 0);
  std::remove(path.c_str());
}

}  // namespace
