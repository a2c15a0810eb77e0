// Writes raw seed inputs for the camera fuzz targets with the test frame writer: every frame mode, with
// and without faults, under the stream settings that lead each input. tools/make_fuzz_seeds.sh minimises them.
// usage: norvex_fuzz_seeds OUTDIR   (writes OUTDIR/<target>/<name>)
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/norvex.h"
#include "fuzz/support/camera_stream.h"
#include "fuzz/support/driver_script.h"
#include "fuzz/support/still_image_input.h"
#include "tests/h263/h263_pictures.h"
#include "tests/support/avi_writer.h"
#include "tests/support/qjpg_writer.h"
#include "tests/support/still_writer.h"

namespace {

using norvex::fuzz::StreamChoice;
using Bytes = std::vector<uint8_t>;

// Set once by main from argv[1]; Write puts each target's folder directly below it.
std::string outDir;

// Makes OUTDIR/target on every call and ignores mkdir's result, so an existing folder is fine; if
// the file cannot be opened the seed is skipped and main goes on.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string dir = outDir + "/" + target;
  mkdir(dir.c_str(), 0755);
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// name becomes part of each seed's file name, and byte is passed to the payload encoder as
// faultByte (40 for trunc, 30 for midend, 3 for zeros, 0 for the rest).
struct Fault {
  const char* name;
  qjpgtest::Fault fault;
  size_t byte;
};

// Mosaic cell colours (R, G, B, second G) from the smooth picture.
Bytes Cells(int w, int h) {
  // Each RGB triple of the w x h picture becomes four bytes R, G, B, G, so a 2x2 picture's 12
  // bytes give 16 cell bytes.
  const Bytes rgb = qjpgtest::SmoothRgb(w, h);
  Bytes cells;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    cells.insert(cells.end(), {rgb[i], rgb[i + 1], rgb[i + 2], rgb[i + 1]});
  return cells;
}

// A frame of the mode at the frame size of the stream (w x h, open flags).
Bytes Frame(int mode, int w, int h, uint32_t openFlags, int set, uint32_t extraFlags, const Fault& fault) {
  // The payload is built at the frame size fw x fh that FrameSizeFor gives for the open flags,
  // which is not necessarily the stream's w x h.
  int fw, fh;
  qjpgtest::FrameSizeFor(w, h, openFlags, &fw, &fh);
  Bytes payload;
  // Mode 8 is a plain baseline JPEG at quality 75: set, extraFlags and fault only reach the header
  // flags, and main never pairs mode 8 with a fault.
  if (mode == 8) {
    payload = qjpgtest::EncodeBaselineJpeg(qjpgtest::SmoothRgb(fw, fh).data(), fw, fh, 75);
  } else {
    const std::vector<uint8_t> rgb = qjpgtest::SmoothRgb(fw, fh);
    // Modes 0–3 are built from mosaic cells at half the frame size on each axis (a 32x16 frame
    // gives 16x8 cells), and modes 4 and up from the full RGB picture.
    qjpgtest::FramePlanes planes = mode <= 3 ? qjpgtest::PlanesFromCells(mode, Cells(fw / 2, fh / 2).data(), fw, fh)
                                             : qjpgtest::PlanesFromRgb(mode, rgb.data(), fw, fh);
    qjpgtest::PayloadOptions options;
    options.quantSet = set;
    // Bit 0x20 of the extra flags selects chroma tables; main's first loop sets it for modes 5 and
    // above.
    options.chromaTables = (extraFlags & 0x20) != 0;
    options.fault = fault.fault;
    options.faultByte = fault.byte;
    // These three faults are placed in block 3; the others keep faultBlock as PayloadOptions sets
    // it.
    if (fault.fault == qjpgtest::Fault::InvalidDcCode || fault.fault == qjpgtest::Fault::RunPast63 ||
        fault.fault == qjpgtest::Fault::ZrlAt49) {
      options.faultBlock = 3;
    }
    payload = qjpgtest::EncodePayload(planes, options);
  }
  // The header flags carry the same mode, set and extra flags as the payload; main drops the first
  // 14 bytes of this result when it needs the payload alone.
  return qjpgtest::MakeFrame(payload, qjpgtest::FrameFlags(mode, set, extraFlags), 0, 0, 0);
}

// a is taken by value so the result can be built in it; main uses this to put the settings bytes
// ahead of the data.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  // Each target folder is made below this root by Write, so the root must exist first.
  outDir = argv[1];
  mkdir(outDir.c_str(), 0755);
  // The first entry is the clean case that later loops reuse as faults[0]; faults[5] is the
  // truncation at byte 40.
  const Fault faults[] = {{"clean", qjpgtest::Fault::None, 0},          {"dczrl", qjpgtest::Fault::DcOnlyAsZrl, 0},
                          {"baddc", qjpgtest::Fault::InvalidDcCode, 0}, {"run63", qjpgtest::Fault::RunPast63, 0},
                          {"zrl49", qjpgtest::Fault::ZrlAt49, 0},       {"trunc", qjpgtest::Fault::Truncate, 40},
                          {"noend", qjpgtest::Fault::RemoveEnd, 0},     {"midend", qjpgtest::Fault::InsertEnd, 30},
                          {"zeros", qjpgtest::Fault::ZeroPadding, 3}};
  // f indexes this array and appears in seed names as -f0 to -f2.
  const uint32_t formats[] = {0, norvex::fuzz::kFormatI420, norvex::fuzz::kFormatYuy2};

  // Modes 0–7 each get the clean frame in all three formats plus eight faulted frames in format 0
  // (11 seeds); mode 8 gets only the three clean ones, 91 seeds in all.
  for (int mode = 0; mode <= 8; ++mode) {
    for (const Fault& fault : faults) {
      if (mode == 8 && fault.fault != qjpgtest::Fault::None) continue;
      for (int f = 0; f < 3; ++f) {
        if (fault.fault != qjpgtest::Fault::None && f > 0) continue;
        StreamChoice c;
        c.width = 32;
        c.height = 16;
        c.mode = static_cast<uint32_t>(mode);
        // The same quant set goes to Frame below, so stream settings and frame header agree.
        c.quantSet = mode == 6 ? 3 : 0;
        c.format = formats[f];
        // Only format 0 with an even mode asks for 0x1, e.g. m2-clean-f0 but not m2-clean-f1 or
        // m3-clean-f0.
        c.requestFlags = f == 0 && mode % 2 == 0 ? 0x1 : 0;  // high quality on some
        const uint32_t extra = mode >= 5 ? 0x20 : 0;
        // Open flags are 0 here, so the frame size is FrameSizeFor(32, 16, 0).
        const Bytes frame = Frame(mode, c.width, c.height, 0, int(c.quantSet), extra, fault);
        // For example mode 3 with the run63 fault in format 0 gives "m3-run63-f0".
        const std::string name = "m" + std::to_string(mode) + "-" + fault.name + "-f" + std::to_string(f);
        Write("camera_frame_fuzz", name, Concat(c.Bytes(), frame));
      }
    }
  }
  // Sizes that are not whole MCUs, and the smallest ones.
  const int sizes[][2] = {{36, 20}, {20, 12}, {44, 28}, {8, 8}, {4, 4}, {6, 10}, {18, 14}};
  // 9 modes times 7 sizes give 63 clean seeds, all at quant set 1.
  for (int mode = 0; mode <= 8; ++mode) {
    for (const auto& size : sizes) {
      StreamChoice c;
      c.width = size[0];
      c.height = size[1];
      c.mode = static_cast<uint32_t>(mode);
      c.quantSet = 1;
      // Modes 6–8 pick the format from the width: 36 gives index 0, 20, 44 and 8 give index 2, and
      // 4, 6 and 18 give index 1.
      c.format = mode >= 6 ? formats[(size[0] / 4) % 3] : 0;
      // Widths 36, 20, 44 and 4 leave 4 after dividing by 8 and get 0x1; 8, 6 and 18 get 0.
      c.requestFlags = size[0] % 8 == 4 ? 0x1 : 0;
      const Bytes frame = Frame(mode, c.width, c.height, 0, 1, 0, faults[0]);
      const std::string name =
          "m" + std::to_string(mode) + "-" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
      Write("camera_frame_fuzz", name, Concat(c.Bytes(), frame));
    }
  }
  // Stream variants: DoubleSize mosaic, ReducedFrames mode 6, mode in frame, overrides, mirror and rotate.
  struct Variant {
    // The seed's file name.
    const char* name;
    int mode, w, h;
    // openFlags go both into the stream settings and into Frame's size choice; extraFlags only
    // into the frame header.
    uint32_t openFlags, extraFlags, requestFlags;
  };
  const Variant variants[] = {{"double2", 2, 32, 16, 0x1, 0, 0},  {"double2hq", 2, 32, 16, 0x1, 0, 0x1},
                              {"reduced6", 6, 88, 48, 0x8, 0, 0}, {"inframe4", 4, 16, 16, 0x4, 0x8, 0},
                              {"inframe7", 7, 16, 16, 0x4, 0, 0}, {"mirror6", 6, 32, 16, 0, 0x19, 0x1E},
                              {"mirror0", 0, 32, 32, 0, 0x9, 0x8}};
  for (const Variant& v : variants) {
    StreamChoice c;
    c.width = v.w;
    c.height = v.h;
    c.openFlags = v.openFlags;
    // With open flag 0x4 the stream's mode is 9 and v.mode is written only into the frame.
    c.mode = (v.openFlags & 0x4) ? 9 : uint32_t(v.mode);  // under ModeInFrame the frame's mode counts
    c.quantSet = 3;
    c.requestFlags = v.requestFlags;
    // All variants share the same three override values.
    c.overrides[0] = 8;
    c.overrides[1] = 1;
    c.overrides[2] = 2050;
    // Passing the open flags lets FrameSizeFor size the frame as the stream's settings give it,
    // e.g. for double2 with 0x1.
    const Bytes frame = Frame(v.mode, v.w, v.h, v.openFlags, 3, v.extraFlags, faults[0]);
    Write("camera_frame_fuzz", v.name, Concat(c.Bytes(), frame));
  }

  // Driver scripts: open a stream, ask for its formats, decompress two frames, close.
  for (int mode : {0, 4, 5, 6, 7, 8}) {
    const int w = 32, h = 16;
    norvex::fuzz::DriverScript script;
    // Arguments are width, height, open flags, mode and quant set, matching the later ModeInFrame
    // call with 0x4 and 9.
    script.OpenStream(w, h, 0, uint32_t(mode), 3);
    const Bytes frame = Frame(mode, w, h, 0, 3, 0, faults[0]);
    script.Decompress(frame);
    // The second frame uses faults[5], so each script decodes one clean and one truncated frame.
    script.Decompress(Frame(mode, w, h, 0, 3, 0, faults[5]));
    script.Close();
    Write("driver_fuzz", "m" + std::to_string(mode), script.bytes);
  }

  // A stream under ModeInFrame whose frames switch modes, and one begun again at another size.
  {
    norvex::fuzz::DriverScript script;
    // Opened with 0x4 and mode 9, so each following frame names its own mode; only the mode 6
    // frame carries extra flags 0x19.
    script.OpenStream(32, 16, 0x4, 9, 3);
    for (int mode : {6, 4, 0, 7, 5, 8}) script.Decompress(Frame(mode, 32, 16, 0, 3, mode == 6 ? 0x19 : 0, faults[0]));
    // A second OpenStream at 48x32 comes without an intervening Close.
    script.OpenStream(48, 32, 0, 6, 3);
    script.Decompress(Frame(6, 48, 32, 0, 3, 0x1, faults[0]));
    script.Close();
    Write("driver_fuzz", "inframe-switch", script.bytes);
  }

  // JPEG files: camera payloads wrapped as JFIF (Huffman tables of their own in the file).
  for (int mode : {4, 5, 6, 7}) {
    const int w = 32, h = 16;
    const Bytes frame = Frame(mode, w, h, 0, 3, 0, faults[0]);
    // Dropping the first 14 bytes of the frame leaves only the payload to wrap.
    const Bytes payload(frame.begin() + 14, frame.end());
    const Bytes jfif = qjpgtest::WrapAsJfif(payload, mode, w, h, 3, false);
    Write("jpeg_file_fuzz", "wrap" + std::to_string(mode), jfif);
    // Each wrapped file also yields four MJPG seeds that differ only in a leading byte 0 to 3.
    for (uint8_t m = 0; m < 4; ++m)
      Write("mjpg_fuzz", "wrap" + std::to_string(mode) + "-" + std::to_string(m), Concat({m}, jfif));
  }
  // H.263: an I and two P pictures of moving squares for every picture size, at a fine and a coarse
  // quantiser; the encoder target's inputs name a size, height, layout and pictures.
  const int32_t widths[] = {128, 176, 352, 320, 640, 160};
  // Paired by index with widths: k = 0 is 128x96, k = 1 is 176x144, and so on.
  const int32_t heights[] = {96, 144, 288, 240, 480, 120};
  for (int k = 0; k < 6; ++k) {
    const int32_t w = widths[k], h = heights[k];
    BITMAPINFOHEADER b{};
    b.biSize = sizeof b;
    b.biWidth = w;
    b.biHeight = h;
    // 12 bits per pixel with the I420 FourCC, the planar layout that pic below is filled in.
    b.biBitCount = 12;
    b.biCompression = MakeFourCC('I', '4', '2', '0');
    for (int32_t q : {4, 20}) {
      // Widths 352, 320 and 640 only get quantiser 20, so the six sizes give 9 decoder seeds.
      if (w >= 320 && q == 4) continue;
      const intptr_t enc = H263Open(&b);
      // A size the encoder refuses gets no decoder seed but still gets encoder seeds.
      if (enc <= 0) continue;
      // pic holds one I420 picture, w*h luma bytes then half as many chroma bytes (176x144 gives
      // 38016).
      Bytes stream, out(65536), pic(size_t(w) * h * 3 / 2);
      for (int i = 0; i < 3; ++i) {
        for (int32_t r = 0; r < h; ++r)
          for (int32_t c = 0; c < w; ++c)
            pic[size_t(r) * w + c] = uint8_t(((c + 3 * i) / 8 + r / 8) % 2 ? 200 : 40 + c % 16);
        // Chroma bytes run 100 to 106 and rise by 9 with each picture.
        for (size_t j = size_t(w) * h; j < pic.size(); ++j) pic[j] = uint8_t(100 + j % 7 + 9 * i);
        const int32_t n = H263Compress(enc, i == 0, q, out.data(), pic.data());
        // Only results longer than one byte are appended to the stream.
        if (n > 1) stream.insert(stream.end(), out.begin(), out.begin() + n);
      }
      H263Close(enc);
      Write("h263_decoder_fuzz", "s" + std::to_string(w) + "-q" + std::to_string(q), stream);
    }
    for (uint8_t layout = 0; layout < 3; ++layout) {
      // The first byte is the size index k and the third the layout; the rest is the same for
      // every seed.
      const Bytes params = {uint8_t(k), 0x80, layout, 2, 0x01 | (8 << 1), 4, 10, 60, 200, 3, 0x00 | (8 << 1), 4, 12,
                            62,         190,  5,      7};
      Write("h263_encoder_fuzz", "s" + std::to_string(w) + "-l" + std::to_string(layout), params);
    }
  }
  // Still pictures: raw and reduced raw mosaics, and segment streams of every kind from the still writer.
  {
    using norvex::fuzz::still_image::StillChoice;
    const int w = 32, h = 16;
    const Bytes rgb = qjpgtest::SmoothRgb(w, h);
    auto planes = [&](int kind) { return stilltest::PlanesOf(kind, rgb, w, h); };
    struct StillSeed {
      const char* name;
      uint8_t exportId;
      uint32_t type;
      Bytes source;
    };
    Bytes raw(size_t(w) * h);
    // One byte per pixel: even pixels take green and odd pixels blue from the smooth picture.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = rgb[3 * i + 1 + (i % 2 ? 1 : 0)];
    stilltest::Segment mosaic{.code = 0xC3, .planes = planes(stilltest::kMosaic), .before = {}};
    stilltest::Segment yuv420{.code = 0xD5, .planes = planes(stilltest::k420), .before = {0x20}, .fill = 1};
    stilltest::Segment yuv422{.code = 0xE2, .planes = planes(stilltest::k422), .before = {}};
    stilltest::Segment yuv444{.code = 0xD0, .planes = planes(stilltest::k444), .before = {}};
    stilltest::Segment c420{.code = 0xC4, .planes = planes(stilltest::k420), .before = {}};
    // bad is the mosaic segment with a run past 63 in block 2; cut keeps 40 bytes of the 4:2:0
    // segment; wide declares width 33 with sizeOnly set.
    stilltest::Segment bad = mosaic;
    bad.fault = qjpgtest::Fault::RunPast63;
    bad.faultBlock = 2;
    stilltest::Segment cut = yuv420;
    cut.keepBytes = 40;
    stilltest::Segment wide = c420;
    wide.widthField = w + 1;
    wide.sizeOnly = true;
    const StillSeed seeds[] = {
        {"raw", 0, 1, raw},
        {"reduced", 1, 4, Bytes(raw.begin(), raw.begin() + long(raw.size() * 3 / 4))},
        {"polaroid-raw", 2, 0, raw},
        {"mosaic", 1, 5, stilltest::WriteStream({mosaic})},
        {"mosaic-then-420", 0, 5, stilltest::WriteStream({mosaic, yuv420})},
        {"polaroid-mosaic", 2, 5, stilltest::WriteStream({mosaic, bad})},
        {"422", 0, 6, stilltest::WriteStream({c420, yuv422})},
        {"444", 1, 7, stilltest::WriteStream({yuv444, cut})},
        {"type9", 0, 9, stilltest::WriteStream({wide, c420})},
    };
    for (const StillSeed& s : seeds) {
      StillChoice c;
      c.exportId = s.exportId;
      c.type = s.type;
      c.width = w;
      c.height = h;
      // Type 5 seeds get sensor byte 0x40, all others 0xC0.
      c.sensorByte = s.type == 5 ? 0x40 : 0xC0;
      c.gammaOn = 1, c.saturationEnable = 1, c.autoLevels = 1;
      Write("still_image_fuzz", s.name, Concat(c.Bytes(), s.source));
    }
  }

  // AVI files of camera frames and of motion JPEG pictures (two over 1024 bytes each), plain and with
  // 'rec ' lists, an AVIX part and an index.
  {
    const int w = 32, h = 16;
    std::vector<Bytes> qjpg, mjpg;
    for (int i = 0; i < 3; ++i) {
      Bytes f = Frame(6, w, h, 0, 1, 0, faults[0]);
      // Each camera frame is zero-padded to at least 1100 bytes.
      f.resize(std::max<size_t>(f.size(), 1100), 0);
      qjpg.push_back(f);
      mjpg.push_back(qjpgtest::EncodeBaselineJpeg(qjpgtest::SmoothRgb(w, h).data(), w, h, 100));
    }
    const auto format = [&](DWORD fcc) {
      // Both compressed streams share a mode 6, quant set 1 format and differ only in the FourCC
      // set next.
      BITMAPINFOHEADER b = qjpgtest::MakeStreamFormat(w, h, 0, 6, 1);
      b.biCompression = fcc;
      return avitest::FormatBytes(b);
    };
    const avitest::Stream q = avitest::VideoStream(format(MakeFourCC('Q', 'J', 'P', 'G')), qjpg);
    const avitest::Stream m = avitest::VideoStream(format(MakeFourCC('M', 'J', 'P', 'G')), mjpg);
    // An 8x4 YUY2 frame at 16 bits per pixel is 64 bytes, here all 0x80.
    const avitest::Stream y = avitest::VideoStream(avitest::BitmapFormat(8, 4, 16, MakeFourCC('Y', 'U', 'Y', '2')),
                                                   std::vector<Bytes>(3, Bytes(64, 0x80)));
    Write("avi_fuzz", "qjpg", avitest::WriteAvi({q}));
    Write("avi_fuzz", "mjpg-rec-avix", avitest::WriteAvi({m}, {.recGroup = 1, .avixAfter = 2}));
    Write("avi_fuzz", "yuy2-idx1", avitest::WriteAvi({y}, {.idx1 = true}));
  }
  // H.263 pictures of our encoder for a 176x130 stream (14 padding rows), an I and a P picture.
  {
    using namespace norvex::h263::test;
    Encoder enc(Header(176, 130, MakeFourCC('I', '4', '2', '0')));
    std::vector<Bytes> pictures;
    for (int i = 0; i < 2 && enc.ok(); ++i) {
      pictures.push_back(enc.Compress(i == 0, 24, InLayout(MakePlanes(176, 130, i), Layout::kI420)));
    }
    const avitest::Stream v =
        avitest::VideoStream(avitest::BitmapFormat(176, 130, 24, MakeFourCC('H', '2', '6', '3')), pictures);
    Write("avi_fuzz", "h263-176x130", avitest::WriteAvi({v}));
  }
  // Returns 0 even when some seed files could not be written.
  return 0;
}
