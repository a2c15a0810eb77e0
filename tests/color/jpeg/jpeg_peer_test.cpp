// The decoder against libjpeg-turbo (integer transform, box upsampling) on the bundled pictures:
// raw planes within 2 (another inverse DCT differs by a level or two), BGR24 within 5 and 48 dB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/norvex.h"
#include "tests/color/jpeg/jpeg_fixtures.h"

namespace {

using namespace jpegtest;

// A bundled file and the kind the decoders must report for it.
struct Case {
  const char* file;
  int kind;
};

// Files with the Huffman tables of Annex K.
const Case kStandardTables[] = {
    {"s420-200x255.jpg", 0},      {"s422-100x75.jpg", 1},   {"s444-100x75.jpg", 2},    {"s4x1-wizard.jpg", 1},
    {"s420-100x75.jpg", 0},       {"s420-33x17.jpg", 0},    {"s420-17x9.jpg", 0},      {"grey-33x17.jpg", 3},
    {"grey-30x15.jpg", 3},        {"grey-200x255.jpg", 3},  {"grey22-100x75.jpg", 3},  {"restart-100x75.jpg", 0},
    {"restart422-wizard.jpg", 1}, {"q5-wizard.jpg", 0},     {"q25-wizard.jpg", 0},     {"q50-wizard.jpg", 0},
    {"q100-wizard.jpg", 0},       {"ff444-100x75.jpg", 2},  {"ff422-100x75.jpg", 1},   {"ff420-200x255.jpg", 0},
    {"app1thumb-200x255.jpg", 0}, {"photo-640x480.jpg", 0}, {"photo-1280x960.jpg", 0}, {"restartgrey-100x75.jpg", 3},
    {"restart444-100x75.jpg", 2},
};

// Files with tables of their own.
const Case kOwnTables[] = {
    {"opt420-200x255.jpg", 0},    {"opt422-wizard.jpg", 1}, {"opt444-100x75.jpg", 2}, {"optgrey-33x17.jpg", 3},
    {"optrestart-100x75.jpg", 0}, {"im420-wizard.jpg", 0},  {"im444-100x75.jpg", 2},  {"imgrey-33x17.jpg", 3},
};

// Raw planes of our layout (kind at W x H) against the peer's component planes.
void ExpectPlanesNear(const std::vector<uint8_t>& raw, int W, int H, int kind, const PeerPicture& peer) {
  // Kind 3 has one plane. Chroma is half width for kinds 0 and 1 and half height for kind 0 only.
  const int planes = kind == 3 ? 1 : 3;
  ASSERT_EQ(static_cast<int>(peer.planes.size()), planes);
  size_t offset = 0;
  for (int c = 0; c < planes; ++c) {
    const int w = c > 0 && kind <= 1 ? W / 2 : W;
    const int h = c > 0 && kind == 0 ? H / 2 : H;
    // Our planes may be larger than the peer's because of rounding; only the peer's area is
    // compared, but the offset steps over our whole plane.
    ASSERT_LE(peer.planeW[c], w);
    ASSERT_LE(peer.planeH[c], h);
    int worst = 0;
    for (int y = 0; y < peer.planeH[c]; ++y) {
      for (int x = 0; x < peer.planeW[c]; ++x) {
        const int e =
            std::abs(int(raw[offset + size_t(y) * w + x]) - int(peer.planes[c][size_t(y) * peer.planeW[c] + x]));
        worst = std::max(worst, e);
      }
    }
    EXPECT_LE(worst, 2) << "plane " << c;
    offset += size_t(w) * h;
  }
  // The planes must fill the buffer exactly, with no bytes left over.
  EXPECT_EQ(offset, raw.size());
}

// Two fixtures let the same cases run once per decoder.
class MemoryDecoder : public ::testing::TestWithParam<Case> {};
class FileDecoder : public ::testing::TestWithParam<Case> {};

TEST_P(MemoryDecoder, MatchesPeer) {
  const Case& c = GetParam();
  const std::vector<uint8_t> jpeg = ReadFile(DataPath(c.file));
  const PeerPicture peer = PeerDecode(jpeg);
  ASSERT_TRUE(peer.ok);
  // These match the decoder's reported size: width rounded up to 4, height to 2 (75 to 76, 33 to
  // 36).
  const int W = (peer.width + 3) & ~3, H = (peer.height + 1) & ~1;
  const std::vector<uint8_t> src(jpeg);  // exactly its size

  // JpgOutputSize gives the mode 3 room for this kind and size.
  std::vector<uint8_t> raw(norvex::JpgOutputSize(c.kind, 3, W, H));
  norvex::JpgPicture pic{};
  ASSERT_EQ(norvex::DecodeJpgMemory(raw.data(), raw.size(), src.data(), int32_t(src.size()), 3, &pic), 0);
  EXPECT_EQ(pic.width, W);
  EXPECT_EQ(pic.height, H);
  EXPECT_EQ(pic.kind, c.kind);
  ExpectPlanesNear(raw, W, H, c.kind, peer);

  std::vector<uint8_t> bgr(size_t(W) * H * 3);
  // Mode 0 gives the bottom-up BGR24 bitmap that CompareBitmap expects.
  ASSERT_EQ(MJpgDecode_Internal(bgr.data(), src.data(), int32_t(src.size()), 0), 0);
  const Diff d = CompareBitmap(bgr, W, H, peer);
  EXPECT_LE(d.maxAbs, 5);
  EXPECT_GE(d.psnr, 48.0);
}

TEST_P(FileDecoder, MatchesPeer) {
  const Case& c = GetParam();
  const std::string path = DataPath(c.file);
  const PeerPicture peer = PeerDecode(ReadFile(path));
  ASSERT_TRUE(peer.ok);
  const int W = (peer.width + 3) & ~3, H = (peer.height + 1) & ~1;

  // The probe's MCU-padded size can exceed the planes, so the buffer is cut down to JpgOutputSize
  // before the planes are compared.
  const int32_t need = JPEGToYUV(path.c_str(), nullptr, nullptr, nullptr, nullptr);
  ASSERT_GT(need, 0);
  std::vector<uint8_t> out(size_t(need), 0xEE);
  int32_t w = 0, h = 0, kind = -1;
  ASSERT_EQ(JPEGToYUV(path.c_str(), out.data(), &w, &h, &kind), 1);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  EXPECT_EQ(kind, c.kind);
  out.resize(norvex::JpgOutputSize(kind, 3, W, H));
  ExpectPlanesNear(out, W, H, kind, peer);

  BITMAPINFOHEADER header{};
  std::vector<uint8_t> bgr(size_t(W) * H * 3);
  ASSERT_EQ(norvex::DecodeJpgFile(path.c_str(), &header, bgr.data(), bgr.size(), 0), 0);
  // W is a multiple of 4, so rows carry no padding and the image size is W x H x 3.
  EXPECT_EQ(header.biSizeImage, bgr.size());
  const Diff d = CompareBitmap(bgr, W, H, peer);
  EXPECT_LE(d.maxAbs, 5);
  EXPECT_GE(d.psnr, 48.0);
}

// Drops the 4-character ".jpg" and turns '-' into '_', because test names allow only letters,
// digits and underscores; "s420-100x75.jpg" becomes "s420_100x75".
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.file;
  name = name.substr(0, name.size() - 4);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// Each table set runs on both decoders.
INSTANTIATE_TEST_SUITE_P(StandardTables, MemoryDecoder, ::testing::ValuesIn(kStandardTables), CaseName);
INSTANTIATE_TEST_SUITE_P(StandardTables, FileDecoder, ::testing::ValuesIn(kStandardTables), CaseName);
INSTANTIATE_TEST_SUITE_P(OwnTables, MemoryDecoder, ::testing::ValuesIn(kOwnTables), CaseName);
INSTANTIATE_TEST_SUITE_P(OwnTables, FileDecoder, ::testing::ValuesIn(kOwnTables), CaseName);

// Tables a picture defines decode in memory exactly as the file decoder reads them; the standard
// tables written out in DHT decode exactly as when they are left out.
TEST(JpegMemoryDecoder, UsesThePicturesOwnTablesElseTheStandardOnes) {
  for (const Case& c : kOwnTables) {
    SCOPED_TRACE(c.file);
    const std::string path = DataPath(c.file);
    const std::vector<uint8_t> jpeg = ReadFile(path);
    // Both bitmaps are trimmed to biSizeImage after decoding, so 1 MiB only needs to be large
    // enough.
    std::vector<uint8_t> fromFile(size_t(1) << 20), fromMemory(fromFile.size(), 0x5A);
    BITMAPINFOHEADER header{};
    ASSERT_EQ(norvex::DecodeJpgFile(path.c_str(), &header, fromFile.data(), fromFile.size(), 0), 0);
    ASSERT_EQ(MJpgDecode_Internal(fromMemory.data(), jpeg.data(), int32_t(jpeg.size()), 0), 0);
    fromFile.resize(header.biSizeImage);
    fromMemory.resize(header.biSizeImage);
    EXPECT_TRUE(fromFile == fromMemory);
  }
  for (const char* file : {"s420-100x75.jpg", "s422-100x75.jpg", "grey-33x17.jpg"}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> jpeg = ReadFile(DataPath(file));
    std::vector<uint8_t> stripped;
    // Each DHT segment is skipped by 2 + its length, because the length counts its own two bytes;
    // a length of 0x001F skips 33 bytes.
    for (size_t i = 0; i < jpeg.size();) {
      if (i + 3 < jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4) {
        i += 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
        continue;
      }
      stripped.push_back(jpeg[i++]);
    }
    // At least one table must have been removed, or the comparison would prove nothing.
    ASSERT_LT(stripped.size(), jpeg.size());
    // Both buffers share the 0x11 fill, so bytes past the planes must also agree.
    std::vector<uint8_t> a(size_t(1) << 20, 0x11), b(a.size(), 0x11);
    norvex::JpgPicture pa{}, pb{};
    ASSERT_EQ(norvex::DecodeJpgMemory(a.data(), a.size(), jpeg.data(), int32_t(jpeg.size()), 3, &pa), 0);
    ASSERT_EQ(norvex::DecodeJpgMemory(b.data(), b.size(), stripped.data(), int32_t(stripped.size()), 3, &pb), 0);
    EXPECT_EQ(pa.width, pb.width);
    EXPECT_EQ(pa.height, pb.height);
    EXPECT_GT(norvex::JpgOutputSize(pa.kind, 3, pa.width, pa.height), 0u);
    EXPECT_TRUE(a == b) << "planes differ";
  }
}

}  // namespace
