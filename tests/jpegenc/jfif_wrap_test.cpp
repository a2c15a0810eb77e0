// GetJPEGImageSize and MakeJPEGImage: camera frames of mode 6 with set 3 from the test frame writer,
// wrapped by the library and by the test's own JFIF wrapper, decode alike through libjpeg-turbo.
#include <gtest/gtest.h>

#include <vector>

#include "codec/camera/frame/qjpg_format.h"
#include "codec/norvex.h"
#include "tests/jpegenc/encoder_model.h"
#include "tests/support/qjpg_writer.h"

namespace {

using enctest::Bytes;

// With open flag 4, the wrapper takes the mode and set from the frame's flags in place of the
// stream format's.
constexpr uint32_t kModeInFrame = 4;

struct Frame {
  // payload is the coded data alone; frame is the payload behind the frame header that MakeFrame
  // adds.
  Bytes payload, frame;
};

Frame CameraFrame(int w, int h, bool chromaTables, uint32_t extraFlags = 0) {
  const Bytes rgb = enctest::PhotoRgb(w, h, 100, 80);
  const qjpgtest::FramePlanes planes = qjpgtest::PlanesFromRgb(6, rgb.data(), w, h);
  Frame f;
  // Uses set 3 quantisation and byte tables, and adds the chrominance Huffman tables only when
  // asked.
  f.payload = qjpgtest::EncodePayload(planes, {.quantSet = 3, .byteTables = true, .chromaTables = chromaTables});
  // The frame flags give mode 6 and set 3, with 0x20 added when the payload uses chrominance
  // tables.
  f.frame = qjpgtest::MakeFrame(f.payload, qjpgtest::FrameFlags(6, 3, (chromaTables ? 0x20 : 0) | extraFlags));
  return f;
}

TEST(JfifWrap, DecodesAsTheTestWrapperDoes) {
  for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 480}}) {
    for (bool chroma : {false, true}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << (chroma ? " two sets" : " one set"));
      const Frame f = CameraFrame(w, h, chroma);
      const BITMAPINFOHEADER format = qjpgtest::MakeStreamFormat(w, h, 0, 6, 3);
      const uint32_t size = GetJPEGImageSize(&format, f.frame.data());
      // The headers take 607 bytes with chrominance tables and 399 without; the 208 bytes between
      // are the DC and AC chrominance tables, 29 + 179 bytes.
      ASSERT_EQ(size, f.payload.size() + (chroma ? 607 : 399));
      // Sixteen 0xAA guard bytes past the reported size catch any write beyond it.
      Bytes file(size + 16, 0xAA);
      MakeJPEGImage(&format, f.frame.data(), file.data());
      EXPECT_EQ(Bytes(file.begin() + size, file.end()), Bytes(16, 0xAA)) << "written past the size";
      file.resize(size);
      // The file ends in the unchanged payload, so every wrapper byte comes before it.
      EXPECT_EQ(Bytes(file.end() - f.payload.size(), file.end()), f.payload);

      // Both files decode raw at mode 6 and must give identical planes; only the library's file is
      // held to zero warnings.
      const qjpgtest::RawDecode ours = qjpgtest::DecodeJfifRaw(file, 6, w, h);
      const qjpgtest::RawDecode theirs =
          qjpgtest::DecodeJfifRaw(qjpgtest::WrapAsJfif(f.payload, 6, w, h, 3, chroma), 6, w, h);
      ASSERT_TRUE(ours.ok) << ours.message;
      ASSERT_TRUE(theirs.ok) << theirs.message;
      EXPECT_EQ(ours.warnings, 0) << ours.message;
      for (int c = 0; c < 3; ++c) EXPECT_EQ(ours.planes.plane[c], theirs.planes.plane[c]) << "component " << c;
    }
  }
}

TEST(JfifWrap, SegmentBytes) {
  for (bool chroma : {false, true}) {
    const Frame f = CameraFrame(320, 240, chroma);
    const BITMAPINFOHEADER format = qjpgtest::MakeStreamFormat(320, 240, 0, 6, 3);
    Bytes file(GetJPEGImageSize(&format, f.frame.data()));
    MakeJPEGImage(&format, f.frame.data(), file.data());
    // APP0 is the same 20 bytes the encoder writes.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20),
              (Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                     0x00, 0x01, 0x02, 0x00, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00}));
    // DQT of set 3 in zig-zag order.
    EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 25), (Bytes{0xFF, 0xDB, 0x00, 0x84, 0x00}));
    // Both set 3 tables are written even when the payload uses luminance tables only, so the DQT
    // length stays 0x84.
    for (int t = 0; t < 2; ++t)
      for (int k = 0; k < 64; ++k)
        ASSERT_EQ(file[25 + 65 * t + k], norvex::QuantSetBytes[3][t][enctest::ModelZigzag()[k]]) << t << " " << k;
    // SOF0 gives 240 = 0x00F0 rows and 320 = 0x0140 columns, luma 2 x 1 with table 0 and chroma 1
    // x 1 with table 1, so mode 6 halves only the chroma width.
    EXPECT_EQ(Bytes(file.begin() + 154, file.begin() + 173),
              (Bytes{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0xF0, 0x01, 0x40, 0x03, 0x01, 0x21, 0x00, 0x02, 0x11, 0x01,
                     0x03, 0x11, 0x01}));
    // Without chrominance tables the DHT length is 0xD2 = 210 = 2 + 2 x 17 + 12 + 162; with them
    // it is 0x1A2 = 418.
    Bytes dht = {0xFF, 0xC4, 0x00, 0xD2};
    if (chroma) dht[2] = 0x01, dht[3] = 0xA2;
    const int order[4][2] = {{0x00, 0}, {0x10, 2}, {0x01, 1}, {0x11, 3}};
    for (int i = 0; i < (chroma ? 4 : 2); ++i) {
      dht.push_back(static_cast<uint8_t>(order[i][0]));
      const Bytes body = enctest::PeerStdHuffmanSegmentBody(order[i][1]);
      dht.insert(dht.end(), body.begin(), body.end());
    }
    EXPECT_EQ(Bytes(file.begin() + 173, file.begin() + 173 + dht.size()), dht);
    // Without chrominance tables, Cb and Cr select Huffman table 0 for both DC and AC.
    const uint8_t s = chroma ? 0x11 : 0x00;
    const size_t sos = 173 + dht.size();
    // 593 = 173 + 420 and 385 = 173 + 212; adding the 14-byte SOS gives the header sizes of 607
    // and 399.
    EXPECT_EQ(sos, chroma ? 593u : 385u);
    EXPECT_EQ(Bytes(file.begin() + sos, file.begin() + sos + 14),
              (Bytes{0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, s, 0x03, s, 0x00, 0x3F, 0x00}));
  }
}

TEST(JfifWrap, WhichStreamsAndFramesAreWrapped) {
  const Frame one = CameraFrame(320, 240, false), two = CameraFrame(320, 240, true);
  const uint32_t oneSize = one.payload.size() + 399, twoSize = two.payload.size() + 607;
  // The same payload under frame flags of mode 5 or of set 2.
  const Bytes otherFrame = qjpgtest::MakeFrame(one.payload, qjpgtest::FrameFlags(5, 3));
  const Bytes otherSet = qjpgtest::MakeFrame(one.payload, qjpgtest::FrameFlags(6, 2));
  // In these cases a size comes back for mode 6 set 3 (mode 262 has low byte 6), with ModeInFrame
  // as the only open flag set, a width that is a multiple of 16 and a height that is a multiple of
  // 8; with ModeInFrame, the frame's own mode and set decide.
  struct {
    const char* what;
    int w, h;
    uint32_t openFlags, mode, set;
    const Bytes* frame;
    uint32_t size;
  } const cases[] = {
      {"mode 6 set 3", 320, 240, 0, 6, 3, &one.frame, oneSize},
      {"chroma tables", 320, 240, 0, 6, 3, &two.frame, twoSize},
      {"only the low byte of the mode is read", 320, 240, 0, 262, 3, &one.frame, oneSize},
      {"NoJfifWrap", 320, 240, 2, 6, 3, &one.frame, 0},
      {"mode 5", 320, 240, 0, 5, 3, &one.frame, 0},
      {"set 2", 320, 240, 0, 6, 2, &one.frame, 0},
      {"ModeInFrame: the frame's mode and set count", 320, 240, kModeInFrame, 0, 0, &one.frame, oneSize},
      {"ModeInFrame with chroma tables", 320, 240, kModeInFrame, 5, 1, &two.frame, twoSize},
      {"ModeInFrame, frame of mode 5", 320, 240, kModeInFrame, 6, 3, &otherFrame, 0},
      {"ModeInFrame, frame of set 2", 320, 240, kModeInFrame, 6, 3, &otherSet, 0},
      {"ModeInFrame and NoJfifWrap", 320, 240, kModeInFrame | 2, 6, 3, &one.frame, 0},
      {"DoubleSize", 320, 240, 1, 6, 3, &one.frame, 0},
      {"ReducedFrames", 320, 240, 8, 6, 3, &one.frame, 0},
      {"width not a multiple of 16", 328, 240, 0, 6, 3, &one.frame, 0},
      {"height not a multiple of 8", 320, 244, 0, 6, 3, &one.frame, 0},
      {"height 8", 320, 8, 0, 6, 3, &one.frame, oneSize},
      {"width 0", 0, 240, 0, 6, 3, &one.frame, 0},
      {"negative height", 320, -240, 0, 6, 3, &one.frame, 0},
      {"width 65536", 65536, 240, 0, 6, 3, &one.frame, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BITMAPINFOHEADER format = qjpgtest::MakeStreamFormat(c.w, c.h, c.openFlags, c.mode, c.set);
    EXPECT_EQ(GetJPEGImageSize(&format, c.frame->data()), c.size);
    // A refused frame leaves the output untouched.
    if (c.size == 0) {
      Bytes out(1024, 0xAA);
      MakeJPEGImage(&format, c.frame->data(), out.data());
      EXPECT_EQ(out, Bytes(1024, 0xAA));
    }
  }
}

TEST(JfifWrap, PayloadLengthThatWouldWrapIsRefused) {
  const BITMAPINFOHEADER format = qjpgtest::MakeStreamFormat(320, 240, 0, 6, 3);
  // 0xFFFFFFFF - 399 plus 399 is exactly 0xFFFFFFFF and is accepted; one more would wrap past 32
  // bits, so it gets 0.
  for (uint32_t length : {0xFFFFFFFFu - 398, 0xFFFFFFFFu - 399, 0xFFFFFFFFu}) {
    // Only the 14-byte frame header is built: bytes 0..3 hold the payload length and bytes 4..7
    // the flags, both little-endian.
    Bytes header(14, 0);
    for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(length >> (8 * i));
    const uint32_t flags = qjpgtest::FrameFlags(6, 3);
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(flags >> (8 * i));
    EXPECT_EQ(GetJPEGImageSize(&format, header.data()), length <= 0xFFFFFFFFu - 399 ? length + 399 : 0) << length;
  }
}

}  // namespace
