// DriverProc as a video application reaches it: through our manager, which loads libNorvex.so.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "codec/norvex.h"
#include "platform/vfw/host/driver_manager.h"
#include "tests/support/qjpg_writer.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

// kQJPG is the compression code every stream header carries and the handler code expected back in
// ICINFO; kVidc is the driver type passed to every open.
constexpr DWORD kQJPG = MakeFourCC('Q', 'J', 'P', 'G');
constexpr DWORD kVidc = MakeFourCC('v', 'i', 'd', 'c');

// Heap bytes in use by the process, the library's included.
int64_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the allocator's own count is used, since its allocations do not show up
  // in the glibc arena statistics.
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  // uordblks counts bytes in use in the arenas and hblkhd bytes in separately mmapped blocks, so
  // large frame buffers are counted whichever way malloc served them.
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<int64_t>(mi.uordblks + mi.hblkhd);
#endif
}

// The stream header carries the open flags in biXPelsPerMeter and the frame mode and set in
// biYPelsPerMeter; the default packs mode 6 in the low half and set 3 in the high half, 6 |
// 0x30000 = 0x00030006.
BITMAPINFOHEADER StreamFormat(LONG w, LONG h, LONG openFlags = 0, LONG modeAndSet = 6 | (3 << 16)) {
  BITMAPINFOHEADER b{};
  b.biSize = sizeof b;
  b.biWidth = w;
  b.biHeight = h;
  b.biPlanes = 1;
  b.biBitCount = 24;
  b.biCompression = kQJPG;
  b.biXPelsPerMeter = openFlags;
  b.biYPelsPerMeter = modeAndSet;
  return b;
}

// Bottom-up 24-bit BI_RGB output of the same size, with biSizeImage left at 0 so that begin fills
// it in.
BITMAPINFOHEADER BGR24(LONG w, LONG h) {
  BITMAPINFOHEADER b{};
  b.biSize = sizeof b;
  b.biWidth = w;
  b.biHeight = h;
  b.biPlanes = 1;
  b.biBitCount = 24;
  b.biCompression = BI_RGB;
  return b;
}

// Driver id 0 is no open instance: every decompression message is refused before it is looked at.
TEST(DriverProc, DecompressionMessagesWithoutAnInstanceAreRefused) {
  // Fourteen zero bytes are exactly a frame header with an empty payload, the same size Frame
  // builds.
  BITMAPINFOHEADER in = StreamFormat(320, 240), out = BGR24(320, 240);
  std::vector<uint8_t> frame(14, 0), picture(320 * 240 * 3);
  ICDECOMPRESS icd{0, &in, frame.data(), &out, picture.data(), 0};
  const struct {
    UINT msg;
    LPARAM p1, p2;
  } messages[] = {
      {ICM_DECOMPRESS_QUERY, LPARAM(&in), LPARAM(&out)},
      {ICM_DECOMPRESS_GET_FORMAT, LPARAM(&in), LPARAM(&out)},
      {ICM_DECOMPRESS_BEGIN, LPARAM(&in), LPARAM(&out)},
      {ICM_DECOMPRESS, LPARAM(&icd), LPARAM(sizeof icd)},
      {ICM_DECOMPRESS_END, 0, 0},
  };
  // Each message goes with driver id 0 and no driver handle; the message number is printed if one
  // is not refused.
  for (const auto& m : messages) EXPECT_EQ(DriverProc(0, nullptr, m.msg, m.p1, m.p2), ICERR_UNSUPPORTED) << m.msg;
}

// A frame header and payload bytes, allocated at exactly their size.
std::vector<uint8_t> Frame(uint32_t payloadLength, uint32_t flags, const std::vector<uint8_t>& payload) {
  // payloadLength is written as given, not from payload.size(), so a test can claim far more
  // payload than the frame holds; bytes 8 to 13 stay zero and all values are in host byte order.
  std::vector<uint8_t> f(14 + payload.size(), 0);
  std::memcpy(f.data(), &payloadLength, 4);
  std::memcpy(f.data() + 4, &flags, 4);
  if (!payload.empty()) std::memcpy(f.data() + 14, payload.data(), payload.size());
  return f;
}

// Each test gets one decompression instance; a test that closes it itself must set hic to nullptr
// so TearDown does not close it twice.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    hic = ICOpenDriver(NORVEX_LIBRARY_PATH, kVidc, kQJPG, ICMODE_DECOMPRESS);
    ASSERT_NE(hic, nullptr);
  }
  void TearDown() override {
    if (hic != nullptr) {
      EXPECT_EQ(ICClose(hic), ICERR_OK);
    }
  }
  // Mirrors the 12-byte state record as three 32-bit words: state, reserved and decoder.
  struct State {
    uint32_t state, reserved, decoder;
  };
  State GetStateRecord() {
    uint8_t raw[12];
    // The 0xAB fill would show through in any byte the driver leaves unwritten.
    std::memset(raw, 0xAB, sizeof raw);
    EXPECT_EQ(ICGetState(hic, raw, sizeof raw), 12);
    State s;
    // Copied rather than cast, so the byte buffer's alignment does not matter.
    std::memcpy(&s, raw, 12);
    return s;
  }
  HIC hic = nullptr;
};

TEST(DriverManager, RefusesWhatIsNotADriverLibrary) {
  // A path that does not exist, then a real library that exports no DriverProc; both opens fail
  // with no handle.
  EXPECT_EQ(ICOpenDriver("/nonexistent/libNorvex.so", kVidc, kQJPG, ICMODE_DECOMPRESS), nullptr);
  EXPECT_EQ(ICOpenDriver("libc.so.6", kVidc, kQJPG, ICMODE_DECOMPRESS), nullptr);  // no DriverProc
  // A null handle is refused with ICERR_BADHANDLE both when closing and when sending any message.
  EXPECT_EQ(ICClose(nullptr), ICERR_BADHANDLE);
  EXPECT_EQ(ICSendMessage(nullptr, DRV_QUERYCONFIGURE, 0, 0), ICERR_BADHANDLE);
}

// Two opens of one library keep separate state: a's begin does not make b begun, and closing a
// leaves b working even though b was opened in query mode.
TEST(DriverManager, OpensOfOneLibraryAreSeparateInstances) {
  HIC a = ICOpenDriver(NORVEX_LIBRARY_PATH, kVidc, kQJPG, ICMODE_DECOMPRESS);
  HIC b = ICOpenDriver(NORVEX_LIBRARY_PATH, kVidc, kQJPG, ICMODE_QUERY);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  BITMAPINFOHEADER in = StreamFormat(320, 240);
  EXPECT_EQ(ICDecompressBegin(a, &in, nullptr), ICERR_OK);
  EXPECT_EQ(ICDecompressEnd(b), ICERR_UNSUPPORTED);  // b has not begun
  EXPECT_EQ(ICClose(a), ICERR_OK);                   // closes a's decoder too
  EXPECT_EQ(ICDecompressQuery(b, &in, nullptr), ICERR_OK);
  EXPECT_EQ(ICClose(b), ICERR_OK);
}

TEST_F(Driver, AnswersTheMessageTable) {
  struct Case {
    UINT msg;
    DWORD_PTR p1, p2;
    LRESULT result;
  };
  // A first parameter of -1 together with the query flag asks whether a dialog exists without
  // showing one.
  const DWORD_PTR query = static_cast<DWORD_PTR>(-1);
  const Case cases[] = {
      {DRV_LOAD, 0, 0, 1},
      {DRV_ENABLE, 0, 0, 1},
      {DRV_DISABLE, 0, 0, 1},
      {DRV_FREE, 0, 0, 1},
      {DRV_QUERYCONFIGURE, 0, 0, 1},
      {DRV_CONFIGURE, 0, 0, 1},  // the About box, closed by the user's click
      {DRV_INSTALL, 0, 0, 1},
      {DRV_REMOVE, 0, 0, 1},
      {ICM_CONFIGURE, query, ICMF_CONFIGURE_QUERY, ICERR_UNSUPPORTED},
      {ICM_CONFIGURE, 0, 0, ICERR_OK},
      {ICM_ABOUT, query, ICMF_ABOUT_QUERY, ICERR_OK},
      {ICM_ABOUT, 0, 0, 1},
      // Below DRV_USER the rest goes to DefDriverProc, which answers 0.
      {DRV_EXITSESSION, 0, 0, 0},
      {DRV_POWER, 1, 2, 0},
      {0x3FFF, 0, 0, 0},
      // From DRV_USER up: compression, drawing, palettes, quality, extended decompression.
      {DRV_USER, 0, 0, ICERR_UNSUPPORTED},
      {ICM_COMPRESS_GET_FORMAT, 0, 0, ICERR_UNSUPPORTED},
      {ICM_COMPRESS_QUERY, 0, 0, ICERR_UNSUPPORTED},
      {ICM_COMPRESS, 0, 0, ICERR_UNSUPPORTED},
      {ICM_DRAW_BEGIN, 0, 0, ICERR_UNSUPPORTED},
      {ICM_DECOMPRESS_GET_PALETTE, 0, 0, ICERR_UNSUPPORTED},
      {ICM_GETDEFAULTQUALITY, 0, 0, ICERR_UNSUPPORTED},
      {ICM_DECOMPRESSEX_BEGIN, 0, 0, ICERR_UNSUPPORTED},
      {ICM_DECOMPRESSEX, 0, 0, ICERR_UNSUPPORTED},
      {0xFFFF, 0, 0, ICERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    // std::hex makes a failing message number print in the same hex form the table's constants are
    // usually written in.
    EXPECT_EQ(ICSendMessage(hic, c.msg, c.p1, c.p2), c.result) << std::hex << "message 0x" << c.msg;
  }
  // These wrappers send the same two query forms as the table rows, so the answers must agree with
  // them.
  EXPECT_TRUE(ICQueryAbout(hic));
  EXPECT_FALSE(ICQueryConfigure(hic));
}

TEST_F(Driver, FormatRules) {
  struct Case {
    BITMAPINFOHEADER in;
    bool hasOut;
    BITMAPINFOHEADER out;
    LRESULT result;
  };
  BITMAPINFOHEADER mjpg = StreamFormat(320, 240);
  mjpg.biCompression = MakeFourCC('M', 'J', 'P', 'G');
  BITMAPINFOHEADER rgb16 = BGR24(320, 240);
  rgb16.biBitCount = 16;
  BITMAPINFOHEADER yuy2 = BGR24(320, 240);
  yuy2.biCompression = MakeFourCC('Y', 'U', 'Y', '2');
  // The input must be a QJPG stream of positive width and height, and the output, when one is
  // given, a bottom-up 24-bit BI_RGB picture of exactly the input's size; 322 and 242 are refused
  // where 320 and 240 pass.
  const Case cases[] = {
      {StreamFormat(320, 240), true, BGR24(320, 240), ICERR_OK},
      {StreamFormat(320, 240), false, {}, ICERR_OK},
      {StreamFormat(322, 240), true, BGR24(322, 240), ICERR_BADFORMAT},
      {StreamFormat(320, 242), false, {}, ICERR_BADFORMAT},
      {StreamFormat(320, 240), true, BGR24(320, -240), ICERR_BADFORMAT},  // top-down output
      {StreamFormat(320, 240), true, BGR24(640, 480), ICERR_BADFORMAT},
      {StreamFormat(320, 240), true, rgb16, ICERR_BADFORMAT},
      {StreamFormat(320, 240), true, yuy2, ICERR_BADFORMAT},
      {mjpg, false, {}, ICERR_BADFORMAT},
      {StreamFormat(0, 240), false, {}, ICERR_BADFORMAT},
      {StreamFormat(320, -240), true, BGR24(320, -240), ICERR_BADFORMAT},
      {StreamFormat(-320, 240), false, {}, ICERR_BADFORMAT},
      // 3 x w x h must fit a signed 32-bit size.
      {StreamFormat(26756, 26756), false, {}, ICERR_BADFORMAT},
      {StreamFormat(26752, 26752), false, {}, ICERR_OK},
      // The open flags, frame mode and set are the decoder's business, not the query's.
      {StreamFormat(320, 240, 0x7FFFFFFF, 0x7FFF0009), false, {}, ICERR_OK},
  };
  for (const Case& c : cases) {
    // With no output header only the input format is checked.
    EXPECT_EQ(ICDecompressQuery(hic, &c.in, c.hasOut ? &c.out : nullptr), c.result)
        << c.in.biWidth << "x" << c.in.biHeight << (c.hasOut ? " with output" : "");
  }
  // A missing input header is refused as a bad format, not as a bad parameter.
  EXPECT_EQ(ICDecompressQuery(hic, nullptr, nullptr), ICERR_BADFORMAT);
}

TEST_F(Driver, GetFormatAnswersTheSizeThenFillsA24BitHeader) {
  BITMAPINFOHEADER in = StreamFormat(320, 240, 0x4, 0x00030006);
  in.biSizeImage = 12345;
  in.biClrUsed = 7;
  // The answer is always sizeof(BITMAPINFOHEADER), 40, and does not depend on the input, which may
  // even be null.
  EXPECT_EQ(ICDecompressGetFormatSize(hic, &in), 40);
  EXPECT_EQ(ICDecompressGetFormatSize(hic, nullptr), 40);
  BITMAPINFOHEADER out;
  // The 0xCD fill shows which output fields GetFormat writes.
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(ICDecompressGetFormat(hic, &in, &out), ICERR_OK);
  EXPECT_EQ(out.biSize, 40u);
  EXPECT_EQ(out.biWidth, 320);
  EXPECT_EQ(out.biHeight, 240);
  EXPECT_EQ(out.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(out.biBitCount, 24);
  // biSizeImage is computed as 3 x 320 x 240 = 230,400, not taken from the input's 12,345, while
  // the flags, mode and set words and biClrUsed are passed through unchanged.
  EXPECT_EQ(out.biSizeImage, 230400u);
  EXPECT_EQ(out.biXPelsPerMeter, 0x4);
  EXPECT_EQ(out.biYPelsPerMeter, 0x00030006);
  EXPECT_EQ(out.biClrUsed, 7u);
  // The query's refusals come back unchanged, with the output untouched.
  BITMAPINFOHEADER odd = StreamFormat(322, 240);
  std::memset(&out, 0xCD, sizeof out);
  EXPECT_EQ(ICDecompressGetFormat(hic, &odd, &out), ICERR_BADFORMAT);
  EXPECT_EQ(out.biWidth, static_cast<LONG>(0xCDCDCDCD));
}

TEST_F(Driver, BeginFillsAMissingImageSizeOnly) {
  BITMAPINFOHEADER in = StreamFormat(320, 240);
  BITMAPINFOHEADER out = BGR24(320, 240);
  // The output's biSizeImage starts at 0 from BGR24, so this begin fills in 3 x 320 x 240.
  ASSERT_EQ(ICDecompressBegin(hic, &in, &out), ICERR_OK);
  EXPECT_EQ(out.biSizeImage, 230400u);
  out.biSizeImage = 999;
  ASSERT_EQ(ICDecompressBegin(hic, &in, &out), ICERR_OK);
  EXPECT_EQ(out.biSizeImage, 999u);
  BITMAPINFOHEADER bad = BGR24(320, -240);
  EXPECT_EQ(ICDecompressBegin(hic, &in, &bad), ICERR_BADFORMAT);
  // A refused output header is left as it was, biSizeImage still 0.
  EXPECT_EQ(bad.biSizeImage, 0u);
  // State 1 still comes from the second, successful begin.
  EXPECT_EQ(GetStateRecord().state, 1u);  // a refused begin changes nothing
  EXPECT_EQ(ICDecompressEnd(hic), ICERR_OK);
}

TEST_F(Driver, BeginEndCycleKeepsExactlyOneDecoder) {
  BITMAPINFOHEADER in = StreamFormat(640, 480);
  BITMAPINFOHEADER out = BGR24(640, 480);
  // Two buffers of 3 bytes per pixel: 2 x 3 x 640 x 480 = 1,843,200 bytes.
  const int64_t decoderBytes = 2 * 3 * 640 * 480;
  const int64_t base = HeapInUse();
  EXPECT_EQ(ICDecompressEnd(hic), ICERR_UNSUPPORTED);  // idle
  ASSERT_EQ(ICDecompressBegin(hic, &in, &out), ICERR_OK);
  // Begin must have allocated at least both decoder buffers.
  EXPECT_GE(HeapInUse() - base, decoderBytes);
  ASSERT_EQ(ICDecompressBegin(hic, &in, &out), ICERR_OK);  // the old decoder is closed first
  // The 1.5x bound leaves room for one decoder and some slack, but not for two decoders held at
  // once.
  EXPECT_LT(HeapInUse() - base, decoderBytes + decoderBytes / 2);
  EXPECT_EQ(ICDecompressEnd(hic), ICERR_OK);
  // After end almost all of the decoder's memory has been given back.
  EXPECT_LT(HeapInUse() - base, decoderBytes / 4);
  EXPECT_EQ(ICDecompressEnd(hic), ICERR_UNSUPPORTED);
  // Closing a begun instance closes its decoder.
  ASSERT_EQ(ICDecompressBegin(hic, &in, &out), ICERR_OK);
  EXPECT_EQ(ICClose(hic), ICERR_OK);
  // Set to nullptr so that TearDown does not close the handle again.
  hic = nullptr;
  EXPECT_LT(HeapInUse() - base, decoderBytes / 4);
}

TEST_F(Driver, DecompressBeginsByItself) {
  BITMAPINFOHEADER in = StreamFormat(320, 240);
  BITMAPINFOHEADER out = BGR24(320, 240);
  // A two-byte payload, FF D9, behind the header; even this frame is answered ICERR_OK.
  std::vector<uint8_t> frame = Frame(2, 0, {0xFF, 0xD9});
  std::vector<uint8_t> picture(230400);
  EXPECT_EQ(GetStateRecord().state, 0u);
  // Sent on an idle instance, the decompress call runs begin itself: the state goes from 0 to 1
  // and the output's size is filled in.
  EXPECT_EQ(ICDecompress(hic, 0, &in, frame.data(), &out, picture.data()), ICERR_OK);
  EXPECT_EQ(GetStateRecord().state, 1u);
  EXPECT_EQ(out.biSizeImage, 230400u);
  // A refused format inside the automatic begin is answered as begin answers it.
  EXPECT_EQ(ICDecompressEnd(hic), ICERR_OK);
  BITMAPINFOHEADER bad = BGR24(320, 200);
  // A 200-row output does not match the 240-row input, so the automatic begin refuses it and the
  // instance stays idle.
  EXPECT_EQ(ICDecompress(hic, 0, &in, frame.data(), &bad, picture.data()), ICERR_BADFORMAT);
  EXPECT_EQ(GetStateRecord().state, 0u);
  // A decompress message with no ICDECOMPRESS record is refused as a bad parameter.
  EXPECT_EQ(ICSendMessage(hic, ICM_DECOMPRESS, 0, 0), ICERR_BADPARAM);
}

TEST_F(Driver, CorruptFramesAreAnsweredZeroAndNeverReadPastTheirSize) {
  BITMAPINFOHEADER in = StreamFormat(320, 240);
  BITMAPINFOHEADER out = BGR24(320, 240);
  std::vector<uint8_t> picture(230400, 0x5A);
  ASSERT_EQ(ICDecompressBegin(hic, &in, &out), ICERR_OK);
  // payloadLength claims far more than the frame holds; biSizeImage tells the real size.
  std::vector<uint8_t> frame = Frame(1u << 30, 0, {0x12, 0x34, 0xFF, 0xD9});
  in.biSizeImage = static_cast<DWORD>(frame.size());
  EXPECT_EQ(ICDecompress(hic, 0, &in, frame.data(), &out, picture.data()), ICERR_OK);
  std::vector<uint8_t> header(14, 0xFF);
  // A header alone, all 0xFF, with no payload at all.
  in.biSizeImage = 14;
  EXPECT_EQ(ICDecompress(hic, 0, &in, header.data(), &out, picture.data()), ICERR_OK);
  in.biSizeImage = 9;  // shorter than a frame header: not decoded
  EXPECT_EQ(ICDecompress(hic, 0, &in, header.data(), &out, picture.data()), ICERR_OK);
}

// Through the driver a frame comes out exactly as the decoder itself gives it with BGR24 parameters;
// a frame that fails is still answered 0, the output holding what the decoder wrote.
TEST_F(Driver, DecompressesAsTheFrameDecoderDoes) {
  // Mode 6, set 3, 64 x 32; the loop runs once with an intact frame and once with a frame cut
  // halfway toward the start of its last MCU.
  const int w = 64, h = 32;
  const std::vector<uint8_t> rgb = qjpgtest::SmoothRgb(w, h);
  qjpgtest::PayloadOptions options;
  options.quantSet = 3;
  const qjpgtest::FramePlanes planes = qjpgtest::PlanesFromRgb(6, rgb.data(), w, h);
  const size_t last = qjpgtest::LastMcuStart(planes, options);
  for (size_t cut : {size_t{0}, last / 2}) {
    qjpgtest::PayloadOptions o = options;
    if (cut != 0) {
      o.fault = qjpgtest::Fault::Truncate;
      o.faultByte = cut;
    }
    const qjpgtest::ExactBuffer frame =
        qjpgtest::ExactCopy(qjpgtest::MakeFrame(qjpgtest::EncodePayload(planes, o), qjpgtest::FrameFlags(6, 3)));
    BITMAPINFOHEADER in = qjpgtest::MakeStreamFormat(w, h, 0, 6, 3);
    // biSizeImage tells the driver the exact frame size, which the decoder is not given when
    // called directly.
    in.biSizeImage = static_cast<DWORD>(frame.size);
    BITMAPINFOHEADER out = BGR24(w, h);
    // Both outputs start as 0x5A, so bytes a failing decode leaves alone must match as well.
    std::vector<uint8_t> viaDriver(3 * w * h, 0x5A), direct(3 * w * h, 0x5A);
    EXPECT_EQ(ICDecompress(hic, 0, &in, frame.get(), &out, viaDriver.data()), ICERR_OK);
    EXPECT_EQ(ICDecompressEnd(hic), ICERR_OK);  // the next frame starts from fresh buffers, as here
    QJPGDecoder* decoder = QJPGOpen(&in);
    const QJPGDecodeParams params{0, 0, 0, 0, 0, 0};
    // The decoder reports 1 for the intact frame and 0 for the cut one, while the driver answered
    // ICERR_OK both times.
    EXPECT_EQ(QJPGDecode(decoder, frame.get(), direct.data(), &params), cut == 0 ? 1 : 0);
    QJPGClose(decoder);
    EXPECT_EQ(viaDriver, direct) << "cut at " << cut;
  }
}

TEST_F(Driver, StateRecordSizesAndContents) {
  EXPECT_EQ(ICGetStateSize(hic), 12);
  // One byte short of the record: the call answers 0 and writes nothing.
  uint8_t small[11];
  std::memset(small, 0xEE, sizeof small);
  EXPECT_EQ(ICGetState(hic, small, sizeof small), 0);
  for (uint8_t b : small) EXPECT_EQ(b, 0xEE);
  State s = GetStateRecord();
  EXPECT_EQ(s.state, 0u);  // every word starts at 0 at open
  EXPECT_EQ(s.reserved, 0u);
  EXPECT_EQ(s.decoder, 0u);

  BITMAPINFOHEADER in = StreamFormat(320, 240);
  ASSERT_EQ(ICDecompressBegin(hic, &in, nullptr), ICERR_OK);
  s = GetStateRecord();
  EXPECT_EQ(s.state, 1u);
  // Even after begin the decoder word reads 0.
  EXPECT_EQ(s.decoder, 0u);  // the decoder never leaves the instance

  // A record from another instance carries only its reserved word across.
  const uint32_t foreign[3] = {0, 0xCAFEF00D, 0xDEADBEEF};
  // A record one byte short is refused with 0, and the instance's state is left as it was.
  EXPECT_EQ(ICSetState(hic, foreign, 11), 0);
  EXPECT_EQ(ICSetState(hic, foreign, 12), 12);
  s = GetStateRecord();
  // The state word is not taken from the record, so the begun instance stays begun.
  EXPECT_EQ(s.state, 1u);
  EXPECT_EQ(s.reserved, 0xCAFEF00Du);
  EXPECT_EQ(ICDecompressEnd(hic), ICERR_OK);

  // No record: back to the default idle state, ending a begun decompression.
  ASSERT_EQ(ICDecompressBegin(hic, &in, nullptr), ICERR_OK);
  // A null record with size 0 resets to idle and answers the record size, 12.
  EXPECT_EQ(ICSetState(hic, nullptr, 0), 12);
  s = GetStateRecord();
  EXPECT_EQ(s.state, 0u);
  EXPECT_EQ(s.reserved, 0u);
  // The reset ended the decompression, so there is nothing left to end.
  EXPECT_EQ(ICDecompressEnd(hic), ICERR_UNSUPPORTED);
}

TEST_F(Driver, InfoRecord) {
  // With no buffer the call answers the size it needs, 568 bytes.
  EXPECT_EQ(ICGetInfo(hic, nullptr, 0), 568);
  ICINFO info;
  std::memset(&info, 0x77, sizeof info);
  // A buffer one byte short is refused with 0 and left completely untouched, dwSize included.
  EXPECT_EQ(ICGetInfo(hic, &info, 567), 0);
  EXPECT_EQ(info.dwSize, 0x77777777u);
  ASSERT_EQ(ICGetInfo(hic, &info, sizeof info), 568);
  EXPECT_EQ(info.dwSize, 568u);
  EXPECT_EQ(info.fccType, kVidc);
  EXPECT_EQ(info.fccHandler, kQJPG);
  EXPECT_EQ(info.dwFlags, 0u);
  EXPECT_EQ(info.dwVersion, 0x0104u);
  EXPECT_EQ(info.dwVersionICM, 0x0104u);
  EXPECT_EQ(std::u16string(info.szName), u"QV_QJPG");
  EXPECT_EQ(std::u16string(info.szDescription), u"Quorvan QJPG to RGB24 converter");
  // Nothing after each terminating zero, and nothing of szDriver, is written.
  EXPECT_EQ(info.szName[8], 0x7777);
  EXPECT_EQ(info.szDescription[32], 0x7777);
  EXPECT_EQ(info.szDriver[0], 0x7777);
}

}  // namespace
