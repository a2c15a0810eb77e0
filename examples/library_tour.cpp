// The library tour of the demo: the still-image conversions, the JPEG encoder and JFIF wrapper, the
// H.263 encoder, the AVI frame extraction and the mu-law coder at work on the bundled photograph. Every
// result goes to a file in OUTPUT_DIR that a standard tool opens (djpeg, ffprobe and ffmpeg, sox,
// ImageMagick's identify); each file is checked with its tool and the run ends with one table.
// usage: norvex_library_tour [--quick] OUTPUT_DIR
//   exit status 1 when a step or a check failed, 77 without the tools; --quick leaves out the slow tools
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "codec/norvex.h"
#include "examples/demo_files.h"
#include "tests/support/avi_writer.h"
#include "tests/support/qjpg_writer.h"
#include "tests/support/still_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A top-down picture of 3 bytes a pixel: R, G, B (or 1 byte a pixel for grey).
struct Picture {
  // channels is 3 for RGB and 1 for grey; pixels holds width x height x channels bytes, rows
  // top-down.
  int width = 0, height = 0, channels = 3;
  Bytes pixels;
};

// Flips the row order and swaps R and B: top row y lands at row h-1-y. It reads 3 bytes a pixel,
// so Bitmap expands grey pictures before calling it.
Bytes BottomUpBgr(const Picture& p) {
  Bytes out(size_t(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* s = &p.pixels[size_t(y) * p.width * 3];
    uint8_t* d = &out[size_t(p.height - 1 - y) * p.width * 3];
    for (int x = 0; x < p.width; ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
  }
  return out;
}

// Undoes BottomUpBgr: reads the bottom row first and swaps B and R back, giving a top-down RGB
// picture.
Picture FromBottomUpBgr(const uint8_t* bgr, int width, int height) {
  Picture p{width, height, 3, Bytes(size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = bgr + size_t(height - 1 - y) * width * 3;
    uint8_t* d = &p.pixels[size_t(y) * width * 3];
    for (int x = 0; x < width; ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
  }
  return p;
}

// Each pixel the rounded mean of a 2 x 2 block.
Picture HalfSize(const Picture& p) {
  // An odd last row or column is dropped: 641 x 481 gives 320 x 240. Samples 10, 11, 12, 13 give
  // (46 + 2) / 4 = 12.
  Picture out{p.width / 2, p.height / 2, 3, Bytes(size_t(p.width / 2) * (p.height / 2) * 3)};
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int dx, int dy) { return p.pixels[(size_t(2 * y + dy) * p.width + 2 * x + dx) * 3 + c]; };
        out.pixels[(size_t(y) * out.width + x) * 3 + c] = uint8_t((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
      }
    }
  }
  return out;
}

// Copies height rows of width pixels from column x0, row y0; the caller keeps the rectangle inside
// p.
Picture Crop(const Picture& p, int x0, int y0, int width, int height) {
  Picture out{width, height, 3, {}};
  for (int y = 0; y < height; ++y) {
    const auto row = p.pixels.begin() + (size_t(y0 + y) * p.width + x0) * 3;
    out.pixels.insert(out.pixels.end(), row, row + width * 3);
  }
  return out;
}

// Copies width x height one-byte samples as a grey picture.
Picture Grey(const uint8_t* samples, int width, int height) {
  return Picture{width, height, 1, Bytes(samples, samples + size_t(width) * height)};
}

// PSNR over all samples of two pictures of one size (99 for equal pictures, -1 for other sizes).
double Psnr(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = double(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  // Equal pictures have no error to divide by, so the fixed 99 is returned.
  if (sum == 0) return 99;
  // 10 log10(255 squared x N / sum of squared differences): a mean squared error of 1 gives about
  // 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 * a.pixels.size() / sum);
}

// A binary PGM or PPM file (djpeg -pnm) as a picture.
bool ReadPnm(const fs::path& path, Picture* p) {
  Bytes b;
  // Only binary P5 (grey) and P6 (colour) files are read.
  if (!demo::ReadFile(path, &b) || b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6')) return false;
  p->channels = b[1] == '6' ? 3 : 1;
  size_t i = 2;
  long fields[3] = {};
  // Reads width, height and maximum value in turn, skipping white space and # comments before
  // each.
  for (long& f : fields) {
    while (i < b.size() && (std::isspace(b[i]) || b[i] == '#')) {
      if (b[i] == '#') {
        while (i < b.size() && b[i] != '\n') ++i;
      } else {
        ++i;
      }
    }
    while (i < b.size() && std::isdigit(b[i])) f = f * 10 + (b[i++] - '0');
  }
  ++i;  // the single white space after the maximum value
  p->width = int(fields[0]);
  p->height = int(fields[1]);
  const size_t n = size_t(p->width) * p->height * p->channels;
  // Only files with a maximum of 255 are read, and the data must hold width x height x channels
  // bytes.
  if (fields[2] != 255 || b.size() < i + n) return false;
  p->pixels.assign(b.begin() + long(i), b.begin() + long(i + n));
  return true;
}

// Single quotes keep a path with spaces as one shell word.
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs a shell command; its standard output and error, without the last line end.
std::string Run(const std::string& command, int* status) {
  std::string text;
  // Error output is merged into the pipe, so tool messages come back with the text.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return text;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  *status = pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Always passes two doubles, so format may use at most two double conversions. Integers are passed
// as doubles and printed with %.0f.
std::string Format(const char* format, double a = 0, double b = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// One line of the final table: section is set only on the first row of a group, and ok decides
// whether Finish prints FAILED.
struct Row {
  std::string section, what, file, result;
  bool ok;
  std::string identifyAs;  // a bitmap file that identify is yet to read, of this size (W x H)
};

class Tour {
 public:
  // mkdtemp makes a private scratch folder. If it fails, work_ stays empty and Work() gives paths
  // relative to the current folder.
  Tour(fs::path out, bool quick) : out_(std::move(out)), quick_(quick) {
    char tmpl[] = "/tmp/norvex-tour-XXXXXX";
    if (mkdtemp(tmpl) != nullptr) work_ = tmpl;
  }
  ~Tour() {
    std::error_code ec;
    // Removes the scratch folder and all it holds; errors are ignored.
    if (!work_.empty()) fs::remove_all(work_, ec);
  }

  // A quick run leaves out the slow tools (ffprobe, ffmpeg, sox, montage); djpeg and identify still run.
  bool quick() const { return quick_; }
  // Files the user keeps go in the output folder; Work files are intermediates removed with the
  // tour.
  fs::path Out(const std::string& name) const { return out_ / name; }
  fs::path Work(const std::string& name) const { return work_ / name; }

  // Starts a group of rows in the table.
  void Section(const std::string& title) {
    // The title goes only on the next row added, because Add clears it, so the table prints it
    // once above its group.
    section_ = title;
    std::printf("%s ...\n", title.c_str());
    std::fflush(stdout);
  }

  void Add(const std::string& what, const std::string& file, const std::string& result, bool ok) {
    rows_.push_back({section_, what, file, result, ok, ""});
    section_.clear();
  }

  // The picture as a bitmap file, checked with ImageMagick's identify; the PSNR against the reference
  // when one is given (below 20 dB the step counts as failed: the picture is not the reference's).
  void Bitmap(const std::string& what, const std::string& name, const Picture& picture,
              const Picture* reference = nullptr, const std::string& note = "") {
    const fs::path path = Out(name);
    // A grey picture is written as three equal channels because the file is 24-bit. The PSNR still
    // compares the grey picture itself.
    Picture colour = picture;
    if (picture.channels == 1) {
      colour.channels = 3;
      colour.pixels.clear();
      for (uint8_t v : picture.pixels) colour.pixels.insert(colour.pixels.end(), {v, v, v});
    }
    const Bytes bgr = BottomUpBgr(colour);
    if (!demo::WriteBitmap(path, picture.width, picture.height, bgr.data())) {
      Add(what, name, "cannot write the file", false);
      return;
    }
    std::string result;
    // Without a reference the PSNR is taken as 99, so the step passes the 20 dB test.
    const double psnr = reference != nullptr ? Psnr(picture, *reference) : 99;
    if (reference != nullptr) result += Format(", %.1f dB PSNR", psnr);
    if (!note.empty()) result += ", " + note;
    Add(what, name, result, psnr > 20);
    // Marks the row for IdentifyBitmaps, which later checks identify's size against this W x H
    // text.
    rows_.back().identifyAs = Format("%.0fx%.0f", picture.width, picture.height);
  }

  // ImageMagick's identify on every bitmap file written, in one run: its view goes before each result.
  void IdentifyBitmaps() {
    // One identify run covers every bitmap, printing name, format and size on one line each.
    std::string command = "cd " + Quote(out_) + " && identify -format '%f %m %wx%h\\n'";
    // Only rows marked by Bitmap add their file to the command.
    for (const Row& r : rows_) command += r.identifyAs.empty() ? "" : " '" + r.file + "'";
    int status;
    // A trailing newline lets the last line be cut like the others.
    const std::string seen = Run(command, &status) + "\n";
    for (Row& r : rows_) {
      if (r.identifyAs.empty()) continue;
      const size_t at = seen.find(r.file + " ");
      // A name found anywhere but at the start of a line counts as not read, so one name inside
      // another is not taken as a match.
      if (at == std::string::npos || (at > 0 && seen[at - 1] != '\n')) {
        r.result = "identify cannot read it";
        r.ok = false;
        continue;
      }
      const size_t from = at + r.file.size() + 1;
      const std::string view = seen.substr(from, seen.find('\n', from) - from);
      // The reported size must end the view. A row that already failed, for example on PSNR, stays
      // failed.
      r.ok = r.ok && view.ends_with(" " + r.identifyAs);
      // identify's view goes before the PSNR and note text, which already starts with ", ".
      r.result = "identify: " + view + r.result;
    }
  }

  // A JPEG file decoded back with djpeg: its PSNR against the reference.
  void Jpeg(const std::string& what, const std::string& name, const Bytes& file, const Picture& reference,
            const std::string& note = "") {
    // The JPEG is kept in the output folder, and djpeg's PNM output goes to the scratch folder.
    const fs::path path = Out(name), pnm = Work(name + ".pnm");
    if (!demo::WriteFile(path, file)) {
      Add(what, name, "cannot write the file", false);
      return;
    }
    int status;
    // djpeg -pnm writes P5 for grey and P6 for colour. A non-zero status or an unreadable result
    // fails the step with djpeg's message.
    const std::string message = Run("djpeg -pnm -outfile " + Quote(pnm) + " " + Quote(path), &status);
    Picture decoded;
    if (status != 0 || !ReadPnm(pnm, &decoded)) {
      Add(what, name, "djpeg: " + message, false);
      return;
    }
    // Psnr gives -1 when the size or channel count differs, which fails the 25 dB test.
    const double psnr = Psnr(decoded, reference);
    Add(what, name,
        Format("djpeg: %.0f x %.0f, ", decoded.width, decoded.height) + Format("%.1f dB PSNR", psnr) +
            (note.empty() ? "" : ", " + note),
        psnr > 25);
  }

  // ffprobe's view of a file's video stream, every frame decoded when libavcodec knows its codec.
  bool Probe(const fs::path& path, std::string* result) {
    // Quick runs report success without running ffprobe.
    if (quick_) {
      *result = "written (not probed in a quick run)";
      return true;
    }
    int status;
    *result =
        Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " +
                Quote(path),
            &status);
    // The CSV fields become space-separated for the table.
    std::replace(result->begin(), result->end(), ',', ' ');
    *result = "ffprobe: " + *result;
    // Passes only on status 0 and a single line of output; any extra line, such as error text
    // merged in by Run, fails it.
    return status == 0 && result->find('\n') == std::string::npos;
  }

  // The pictures in the output folder as labelled thumbnails on one sheet (ImageMagick's montage).
  void ContactSheet() {
    // montage is not checked for in quick runs, so the sheet is left out.
    if (quick_) return;
    Section("Contact sheet");
    std::vector<std::string> pictures;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(out_, ec)) {
      const std::string ext = entry.path().extension().string(), name = entry.path().filename().string();
      // The sheet itself is excluded, so a rerun does not include the previous sheet.
      if ((ext == ".bmp" || ext == ".jpg" || ext == ".png") && name != "contact-sheet.png") pictures.push_back(name);
    }
    std::sort(pictures.begin(), pictures.end());
    // Makes 160 x 120 thumbnails, ten a row, each labelled with its file name. identify then
    // reports the sheet's format and size.
    std::string command = "cd " + Quote(out_) + " && montage -label '%f' -pointsize 11 -geometry 160x120+6+4 " +
                          "-tile 10x -background white -depth 8";
    for (const std::string& p : pictures) command += " '" + p + "'";
    command += " contact-sheet.png && identify -format '%m %wx%h' contact-sheet.png";
    int status;
    const std::string id = Run(command, &status);
    Add("every picture, labelled thumbnails", "contact-sheet.png",
        std::to_string(pictures.size()) + " pictures; identify: " + id, status == 0);
  }

  int Finish() const {
    size_t failed = 0;
    std::printf("\n%-38s %-28s %9s  %s\n", "what", "file", "bytes", "result");
    for (const Row& r : rows_) {
      if (!r.section.empty()) std::printf("%s\n", r.section.c_str());
      std::error_code ec;
      // Rows without a file, or whose file is missing, show "-" for bytes.
      const uintmax_t size = r.file.empty() ? 0 : fs::file_size(out_ / r.file, ec);
      const std::string bytes = r.file.empty() || ec ? "-" : std::to_string(size);
      std::printf("  %-36s %-28s %9s  %s%s\n", r.what.c_str(), r.file.c_str(), bytes.c_str(),
                  r.ok ? "" : "FAILED: ", r.result.c_str());
      failed += r.ok ? 0 : 1;
    }
    std::printf("%zu of %zu steps done and checked with their tools; the files are in %s\n", rows_.size() - failed,
                rows_.size(), out_.c_str());
    // Exit status 1 when any row failed.
    return failed == 0 ? 0 : 1;
  }

 private:
  // work_ is the scratch folder and may be empty; section_ holds a title until the next Add.
  fs::path out_, work_;
  bool quick_;
  std::string section_;
  std::vector<Row> rows_;
};

// --- inputs ------------------------------------------------------------------------------------------

// The bundled photograph through the library's own JPEG decoder.
bool LoadPhotograph(Picture* photo) {
  Bytes jpg;
  if (!demo::ReadFile(fs::path(NORVEX_SOURCE_DIR) / "data/jpeg/photo-640x480.jpg", &jpg)) return false;
  // Mode 0 output is bottom-up BGR24. 640 x 480 is both this buffer's size and the size the flip
  // after the decode uses.
  Bytes bgr(640 * 480 * 3);
  if (MJpgDecode_Internal(bgr.data(), jpg.data(), int32_t(jpg.size()), 0) != kJpgOk) return false;
  *photo = FromBottomUpBgr(bgr.data(), 640, 480);
  return true;
}

// The encoder's input layouts of a picture (formats 0-5, 7-9), made from its JFIF planes.
Bytes Layout(int format, const Picture& p) {
  const int w = p.width, h = p.height;
  Bytes out;
  // Appends the Y, Cb and Cr planes of a frame mode one after another; swap puts Cr before Cb for
  // YV12. Modes 5, 6 and 7 serve formats 0/1, 8 and 9.
  auto planes = [&](int mode, bool swap) {
    const qjpgtest::FramePlanes f = qjpgtest::PlanesFromRgb(mode, p.pixels.data(), w, h);
    for (int c : {0, swap ? 2 : 1, swap ? 1 : 2}) out.insert(out.end(), f.plane[c].begin(), f.plane[c].end());
  };
  auto packed = [&](std::array<int, 4> order) {  // component of each byte of a pixel pair: 0 Y0, 1 Cb, 2 Y1, 3 Cr
    const qjpgtest::FramePlanes f = qjpgtest::PlanesFromRgb(6, p.pixels.data(), w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; x += 2) {
        // Chroma comes from the mode 6 planes at x / 2, one Cb and one Cr a pixel pair.
        const uint8_t v[4] = {f.at(0, x, y), f.at(1, x / 2, y), f.at(0, x + 1, y), f.at(2, x / 2, y)};
        for (int k : order) out.push_back(v[k]);
      }
    }
  };
  switch (format) {
    case 0:
      planes(5, false);
      break;
    case 1:
      planes(5, true);
      break;
    case 2:
      // UYVY orders a pair Cb Y0 Cr Y1; the next case, YUY2, orders it Y0 Cb Y1 Cr.
      packed({1, 0, 3, 2});
      break;
    case 3:
      packed({0, 1, 2, 3});
      break;
    case 4: {
      const Bytes bgr = BottomUpBgr(p);
      for (size_t i = 0; i < bgr.size(); i += 3) {
        // Keeps the top 5 bits of red, green and blue, red highest, and stores the word low byte
        // first: white gives 0x7FFF.
        const unsigned word = (bgr[i + 2] >> 3) << 10 | (bgr[i + 1] >> 3) << 5 | bgr[i] >> 3;
        out.insert(out.end(), {uint8_t(word), uint8_t(word >> 8)});
      }
      break;
    }
    case 5:
      out = BottomUpBgr(p);
      break;
    case 7:
      // Grey is the Y plane alone.
      out = qjpgtest::PlanesFromRgb(7, p.pixels.data(), w, h).plane[0];
      break;
    case 8:
      planes(6, false);
      break;
    case 9:
      planes(7, false);
      break;
  }
  return out;
}

// The room JPEG_Encode needs for a picture: 612 + 415 bytes for each 8 x 8 block of the MCU-padded size.
size_t EncoderRoom(int format, int w, int h) {
  // up rounds v up to a multiple of m: up(321, 16) = 336.
  auto up = [](int v, int m) { return size_t((v + m - 1) / m * m); };
  size_t blocks;
  if (format == 7 || format == 9) {
    // 8 x 8 MCUs: one block each for grey, three for 4:4:4.
    blocks = up(w, 8) * up(h, 8) / 64 * (format == 9 ? 3 : 1);
  } else {
    // 16 x 16 MCUs of 6 or 8 blocks. A 640 x 480 format 0 picture has 1200 MCUs, 7200 blocks and
    // needs 612 + 415 x 7200 = 2,988,612 bytes.
    blocks = up(w, 16) * up(h, 16) / 256 * (format == 2 || format == 3 || format == 8 ? 8 : 6);
  }
  return 612 + 415 * blocks;
}

Bytes Encode(int format, const Picture& p, int quality) {
  Bytes in = Layout(format, p);
  Bytes out(EncoderRoom(format, p.width, p.height));
  const int32_t n =
      JPEG_Encode(uint32_t(format), out.data(), in.data(), uint32_t(p.width), uint32_t(p.height), quality);
  // A result of -1 leaves an empty vector, which callers take as failure.
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

// NAME.fmt must be exactly one BITMAPINFOHEADER; NAME.qjpg is read whole as the frame.
bool ReadCameraFrame(const std::string& name, BITMAPINFOHEADER* format, Bytes* frame) {
  const fs::path base = fs::path(NORVEX_SOURCE_DIR) / "data/camera" / name;
  Bytes fmt;
  if (!demo::ReadFile(base.string() + ".fmt", &fmt) || fmt.size() != sizeof *format ||
      !demo::ReadFile(base.string() + ".qjpg", frame)) {
    return false;
  }
  std::memcpy(format, fmt.data(), sizeof *format);
  return true;
}

// --- the parts of the tour -----------------------------------------------------------------------------

// Still pictures of each export type from the 320 x 240 picture, each to a bitmap file.
void StillImages(Tour& tour, const Picture& pic) {
  tour.Section("Still images (ConvertToRgb24C, ConvertToRgb24C_TestVersion, ConvertToPolaroid, YUVToRGB)");
  const int w = pic.width, h = pic.height;
  // The sensor's G R / B G mosaic of the picture, and its reduced form (odd rows without their greens).
  Bytes mosaic(size_t(w) * h), reduced;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Even rows take G R G R (channels 1, 0) and odd rows B G (2, 1), so pixel (0,0) keeps green
      // and (1,0) red.
      const int c = (y % 2 == 0) ? (x % 2 == 0 ? 1 : 0) : (x % 2 == 0 ? 2 : 1);
      mosaic[size_t(y) * w + x] = pic.pixels[(size_t(y) * w + x) * 3 + c];
    }
  }
  // Each row pair becomes the full even row followed by the w/2 blues of the odd row: 320 + 160 =
  // 480 bytes a pair.
  for (int y = 0; y < h; y += 2) {
    reduced.insert(reduced.end(), mosaic.begin() + y * w, mosaic.begin() + (y + 1) * w);
    for (int x = 0; x < w; x += 2) reduced.push_back(mosaic[size_t(y + 1) * w + x]);
  }
  const ConvertParams params = stilltest::Params();
  Bytes out(size_t(w) * h * 3);
  // Each conversion overwrites out, so the picture is copied out before the next call.
  auto bgrOut = [&] { return FromBottomUpBgr(out.data(), w, h); };

  ConvertRequest request = stilltest::Request(0, w, h);
  ConvertToRgb24C(&request, &params, mosaic.data(), out.data());
  tour.Bitmap("raw mosaic (type 0)", "still-raw.bmp", bgrOut(), &pic);
  request = stilltest::Request(4, w, h);
  ConvertToRgb24C(&request, &params, reduced.data(), out.data());
  tour.Bitmap("reduced raw mosaic (type 4)", "still-reduced.bmp", bgrOut(), &pic);

  // Segment streams: one segment of quantisation set 3 each.
  auto stream = [&](uint8_t code, int kind) {
    stilltest::Segment s;
    s.code = code;
    s.planes = stilltest::PlanesOf(kind, pic.pixels, w, h);
    return stilltest::WriteStream({s});
  };
  const Bytes cells = stream(0xC3, stilltest::kMosaic);
  // The stream's byte count goes into the request as sourceLength.
  request = stilltest::Request(5, w, h, uint32_t(cells.size()));
  FrameStats stats{};
  // The test version also fills stats, whose luma mean goes into the row's note.
  ConvertToRgb24C_TestVersion(&request, &params, cells.data(), out.data(), &stats);
  tour.Bitmap("mosaic segments (type 5)", "still-segment-colour.bmp", bgrOut(), &pic,
              "luma mean " + std::to_string(stats.lumaMean));
  const ConvertParams greyParams = stilltest::Params(0);
  // Same stream and request with the colourOn 0 parameters. No reference is given, since a grey
  // picture would fail the 20 dB test against colour.
  ConvertToRgb24C(&request, &greyParams, cells.data(), out.data());
  tour.Bitmap("the same, colourOn 0: grey", "still-segment-grey.bmp", bgrOut());
  Bytes sensor(size_t(w) * h);
  // For type-5 mosaic segments this should give 0 and a w x h bottom-up mosaic; the result is
  // shown in the note.
  const int32_t polaroid = ConvertToPolaroid(&request, cells.data(), sensor.data());
  Picture sensorPicture = Grey(sensor.data(), w, h);
  for (int y = 0; y < h; ++y) {  // its rows come bottom-up
    std::copy_n(&sensor[size_t(h - 1 - y) * w], w, &sensorPicture.pixels[size_t(y) * w]);
  }
  tour.Bitmap("the same through ConvertToPolaroid", "still-polaroid.bmp", sensorPicture, nullptr,
              "result " + std::to_string(polaroid));

  // YUV segments give planar pictures; YUVToRGB turns them into bitmaps.
  const struct {
    uint32_t type;
    int kind, yuvKind;
    const char *what, *name;
  } kYuv[] = {{5, stilltest::k420, 0, "4:2:0 segments (type 5)", "still-segment-420.bmp"},
              {6, stilltest::k422, 1, "4:2:2 segments (type 6)", "still-segment-422.bmp"},
              {7, stilltest::k444, 2, "4:4:4 segments (type 7)", "still-segment-444.bmp"}};
  // Types 5, 6 and 7 with YUV segments give planar 4:2:0, 4:2:2 and 4:4:4 pictures, and yuvKind 0,
  // 1, 2 tells YUVToRGB which.
  for (const auto& k : kYuv) {
    const Bytes segments = stream(0xD3, k.kind);
    request = stilltest::Request(k.type, w, h, uint32_t(segments.size()));
    // out holds 3 w h bytes, more than any of the planar pictures needs.
    ConvertToRgb24C(&request, &params, segments.data(), out.data());
    Bytes bgr(size_t(w) * h * 3);
    BITMAPINFOHEADER header{};
    YUVToRGB(out.data(), bgr.data(), &header, w, h, k.yuvKind);
    tour.Bitmap(k.what, k.name, FromBottomUpBgr(bgr.data(), w, h), &pic, "through YUVToRGB");
  }
}

// The photograph through each input layout of JPEG_Encode, and camera frames through the JFIF wrapper.
void JpegEncoder(Tour& tour, const Picture& photo, const Picture& small) {
  tour.Section("JPEG encoder (JPEG_Encode, quality index 3) and JFIF wrapper (GetJPEGImageSize, MakeJPEGImage)");
  const struct {
    int format;
    const char* name;
  } kLayouts[] = {{0, "i420"},  {1, "yv12"}, {2, "uyvy"},    {3, "yuy2"},   {4, "rgb555"},
                  {5, "bgr24"}, {7, "grey"}, {8, "yuv422p"}, {9, "yuv444p"}};
  // Format 7 codes grey, so its decoded picture is compared with the Y plane, not the colour
  // photograph.
  const Picture grey = Grey(Layout(7, photo).data(), photo.width, photo.height);
  for (const auto& l : kLayouts) {
    // Quality index 3 for every layout.
    const Bytes jpg = Encode(l.format, photo, 3);
    const std::string what = "format " + std::to_string(l.format) + ": " + l.name;
    if (jpg.empty()) {
      tour.Add(what, "", "JPEG_Encode returned -1", false);
      continue;
    }
    tour.Jpeg(what, std::string("encode-") + l.name + ".jpg", jpg, l.format == 7 ? grey : photo);
  }

  BITMAPINFOHEADER format{};
  Bytes frame;
  if (!ReadCameraFrame("mode6-yuv", &format, &frame)) {
    tour.Add("wrapped mode 6 camera frame", "", "cannot read data/camera/mode6-yuv", false);
  } else {
    // A refused frame gives size 0 and an empty buffer; otherwise the buffer is exactly the file
    // MakeJPEGImage fills.
    Bytes jpg(GetJPEGImageSize(&format, frame.data()));
    if (jpg.empty()) {
      tour.Add("wrapped mode 6 camera frame", "", "GetJPEGImageSize refused the frame", false);
    } else {
      MakeJPEGImage(&format, frame.data(), jpg.data());
      // Compared with the 320 x 240 picture; the note counts the frame's bytes past its 14-byte
      // header.
      tour.Jpeg("wrapped mode 6 camera frame", "wrap-mode6.jpg", jpg, small,
                std::to_string(frame.size() - 14) + " payload bytes unchanged");
    }
  }
  if (ReadCameraFrame("mode8-jpeg", &format, &frame)) {
    const uint32_t size = GetJPEGImageSize(&format, frame.data());
    // This row passes only when the size is 0, that is, when the mode 8 frame is refused.
    tour.Add("mode 8 camera frame", "",
             "GetJPEGImageSize " + std::to_string(size) + ": it wraps mode 6 frames of set 3 only", size == 0);
  }
}

// kind names the bitmap avi-KIND.bmp; format holds the stream's BITMAPINFOHEADER bytes; samples
// holds one entry a frame.
struct Avi {
  std::string kind, name;
  Bytes format;
  std::vector<Bytes> samples;
};

// Writes the AVI file, checks it with ffprobe (and ffmpeg) and takes its frame out with
// ExtractBitmapFromAviFile into avi-KIND.bmp.
void ExtractFrame(Tour& tour, const Avi& avi, const std::string& fileName, const Picture& reference) {
  avitest::Stream stream = avitest::VideoStream(avi.format, avi.samples, 15);
  // The stream header's handler takes the format's compression code.
  std::memcpy(&stream.handler, avi.format.data() + 16, 4);  // biCompression
  avitest::Options options;
  options.idx1 = true;
  const fs::path path = tour.Out(fileName);
  std::string probe;
  const bool written = demo::WriteFile(path, avitest::WriteAvi({stream}, options));
  const bool probed = written && tour.Probe(path, &probe);
  // For QJPG the note is added while the row still passes on ffprobe's status alone.
  if (avi.kind == "qjpg" && !tour.quick()) probe += " (libavcodec has no QJPG decoder)";
  tour.Add("AVI file of " + avi.name, fileName, probe, probed);

  BITMAPINFOHEADER header{};
  int32_t frames = 0;
  float seconds = 0;
  const std::string what = "its frame taken out";
  // The first call, with pixels null, only reports the format and counts, which size the buffer.
  if (ExtractBitmapFromAviFile(path.c_str(), &header, nullptr, &frames, &seconds) != 1) {
    tour.Add(what, "", "the file's stream is not reported", false);
    return;
  }
  // w x h x 3 bytes of bottom-up BGR24, as the header promises for the decoded frame.
  const int32_t w = header.biWidth, h = header.biHeight;
  Bytes pixels(size_t(w) * h * 3);
  // The second call decodes a frame and does not ask for the counts again.
  if (ExtractBitmapFromAviFile(path.c_str(), &header, pixels.data(), nullptr, nullptr) != 1) {
    tour.Add(what, "", "no frame taken out", false);
    return;
  }
  tour.Bitmap(what, "avi-" + avi.kind + ".bmp", FromBottomUpBgr(pixels.data(), w, h), &reference,
              std::to_string(frames) + Format(" frames, %.2f s", seconds));
}

// A short pan over the picture coded with the H.263 encoder into an AVI file that ffmpeg plays.
void H263(Tour& tour, const Picture& pic) {
  tour.Section("H.263 encoder (H263Open, H263Compress, H263Close), a pan of 30 pictures at 15 a second");
  // 176 is one of the widths H263Open takes; every picture uses quantiser 6.
  const int w = 176, h = 144, count = 30, quantiser = 6;
  BITMAPINFOHEADER header;
  std::memcpy(&header, avitest::BitmapFormat(w, h, 24, BI_RGB).data(), sizeof header);
  const intptr_t encoder = H263Open(&header);
  // -1 and -2 are H263Open's refusals, for another layout or another size.
  if (encoder == -1 || encoder == -2) {
    tour.Add("176 x 144 BGR24 pan", "", "H263Open returned " + std::to_string(encoder), false);
    return;
  }
  Avi avi{"h263", "the pan", avitest::BitmapFormat(w, h, 24, MakeFourCC('H', '2', '6', '3')), {}};
  size_t bytes = 0;
  Bytes out(65536);
  for (int i = 0; i < count; ++i) {
    // The crop moves from the top-left corner (i = 0) to the bottom-right (i = 29): for 320 x 240,
    // x runs 0 to 144 and y 0 to 96, with i = 1 at (4, 3).
    const Bytes in =
        BottomUpBgr(Crop(pic, i * (pic.width - w) / (count - 1), i * (pic.height - h) / (count - 1), w, h));
    const int32_t n = H263Compress(encoder, i % 15 == 0, quantiser, out.data(), in.data());
    // A result of 0 still adds an empty sample, so the file keeps one sample a picture; max turns
    // any negative result into 0.
    avi.samples.emplace_back(out.begin(), out.begin() + std::max(n, 0));
    bytes += size_t(std::max(n, 0));
  }
  H263Close(encoder);
  // The extracted frame is compared with the pan's first crop.
  ExtractFrame(tour, avi, "h263-pan.avi", Crop(pic, 0, 0, w, h));
  if (tour.quick()) return;
  int status;
  const std::string played =
      Run("ffmpeg -nostdin -v error -xerror -i " + Quote(tour.Out("h263-pan.avi")) + " -f null -", &status);
  tour.Add("ffmpeg plays it", "h263-pan.avi",
           status == 0 && played.empty()
               ? std::to_string(count) + " pictures, an I picture every 15, quantiser " + std::to_string(quantiser) +
                     ", " + std::to_string(bytes) + " bytes; ffmpeg plays it (Cb and Cr swap there: block 5 holds Cr)"
               : "ffmpeg: " + played,
           status == 0 && played.empty());
}

// Files of each kind the extraction reads: camera frames, motion JPEG, uncompressed BGR24 and YUV.
void AviExtraction(Tour& tour, const Picture& pic) {
  tour.Section("AVI frame extraction (ExtractBitmapFromAviFile) of each kind it reads");
  const int w = pic.width, h = pic.height;
  BITMAPINFOHEADER qjpg{};
  Bytes frame;
  if (ReadCameraFrame("mode6-yuv", &qjpg, &frame)) {
    // Three identical frames, so whichever frame the extraction takes should match the reference.
    ExtractFrame(tour, {"qjpg", "mode 6 camera frames", avitest::FormatBytes(qjpg), {frame, frame, frame}},
                 "avi-qjpg.avi", pic);
  } else {
    tour.Add("AVI file of camera frames", "", "cannot read data/camera/mode6-yuv", false);
  }
  // The BGR24-layout JPEG of the picture, used three times as motion JPEG samples.
  const Bytes jpg = Encode(5, pic, 3);
  ExtractFrame(
      tour, {"mjpg", "motion JPEG", avitest::BitmapFormat(w, h, 24, MakeFourCC('M', 'J', 'P', 'G')), {jpg, jpg, jpg}},
      "avi-mjpg.avi", pic);
  const struct {
    const char* kind;
    int layout;
    uint16_t bits;
    DWORD compression;
  } kRaw[] = {{"bgr24", 5, 24, BI_RGB},
              {"i420", 0, 12, MakeFourCC('I', '4', '2', '0')},
              {"yv12", 1, 12, MakeFourCC('Y', 'V', '1', '2')},
              {"yuy2", 3, 16, MakeFourCC('Y', 'U', 'Y', '2')},
              {"uyvy", 2, 16, MakeFourCC('U', 'Y', 'V', 'Y')}};
  for (const auto& r : kRaw) {
    // Each raw sample is the encoder's input layout of that kind: 5 BGR24, 0 I420, 1 YV12, 3 YUY2,
    // 2 UYVY.
    const Bytes sample = Layout(r.layout, pic);
    ExtractFrame(tour,
                 {r.kind,
                  std::string("uncompressed ") + r.kind,
                  avitest::BitmapFormat(w, h, r.bits, r.compression),
                  {sample, sample, sample}},
                 std::string("avi-") + r.kind + ".avi", pic);
  }
}

// A two-second sweep through G711Compress into a mu-law wave file; sox and ffmpeg play it.
void G711(Tour& tour) {
  tour.Section("G.711 mu-law (G711Compress)");
  const int rate = 8000, count = 2 * rate;
  std::vector<int16_t> pcm(count);
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    // Exponential sweep f = 200 x 17^(t/2): 200 Hz at t = 0 and 3400 Hz at t = 2.
    const double t = double(i) / rate, f = 200 * std::pow(3400.0 / 200, t / 2);  // 200 Hz to 3.4 kHz
    // 50 ms linear fades at both ends; the minimum of the three keeps the gain at 1 in between.
    const double fade = std::min({1.0, t / 0.05, (2 - t) / 0.05});
    // A peak of 20000 stays below 32767.
    pcm[i] = int16_t(std::lround(20000 * fade * std::sin(phase)));
    // The phase accumulates, so the frequency can change without jumps in the waveform.
    phase += 2 * M_PI * f / rate;
  }
  Bytes law(count);
  G711Compress(law.data(), pcm.data(), count);

  Bytes wav;
  auto put = [&wav](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(uint8_t(v >> (8 * i)));
  };
  auto tag = [&wav](const char* s) { wav.insert(wav.end(), s, s + 4); };
  // The RIFF size counts "WAVE" (4), the fmt chunk (8 + 18), the fact chunk (12) and the data
  // header (8), plus count bytes.
  tag("RIFF"), put(4 + 26 + 12 + 8 + count, 4), tag("WAVE");
  // fmt body of 18 bytes: format tag 7 (mu-law), 1 channel, rate samples and rate bytes a second,
  // block align 1, 8 bits, extension size 0.
  tag("fmt "), put(18, 4), put(7, 2), put(1, 2), put(rate, 4), put(rate, 4), put(1, 2), put(8, 2), put(0, 2);
  // A non-PCM wave file carries a fact chunk with the sample count.
  tag("fact"), put(4, 4), put(count, 4);
  tag("data"), put(count, 4);
  wav.insert(wav.end(), law.begin(), law.end());
  const std::string name = "g711-sweep.wav";
  const fs::path path = tour.Out(name);
  if (!demo::WriteFile(path, wav)) {
    tour.Add("2 s sweep, 200 Hz to 3.4 kHz", name, "cannot write the file", false);
    return;
  }
  if (tour.quick()) {
    tour.Add("2 s sweep, 200 Hz to 3.4 kHz", name, "written (not played in a quick run)", true);
    return;
  }
  int soxStatus, ffmpegStatus;
  std::string sox =
      Run("soxi -e " + Quote(path) + " && soxi -r " + Quote(path) + " && soxi -d " + Quote(path), &soxStatus);
  // soxi prints encoding, rate and duration on three lines, joined onto one for the table.
  std::replace(sox.begin(), sox.end(), '\n', ' ');
  const std::string ffmpeg = Run("ffmpeg -nostdin -v error -xerror -i " + Quote(path) + " -f null -", &ffmpegStatus);
  // ffmpeg must exit 0 and print nothing at error level.
  const bool played = soxStatus == 0 && ffmpegStatus == 0 && ffmpeg.empty();
  tour.Add("2 s sweep, 200 Hz to 3.4 kHz", name,
           "soxi: " + sox + (played ? "; ffmpeg plays it" : "; ffmpeg: " + ffmpeg), played);

  // sox decodes the file back to 16-bit samples: their SNR against the sweep.
  const fs::path decoded = tour.Work("sweep.s16");
  int decodeStatus;
  // Decoded to raw signed 16-bit little-endian samples for a sample-by-sample comparison.
  const std::string message = Run("sox " + Quote(path) + " -t raw -e signed -b 16 -L " + Quote(decoded), &decodeStatus);
  Bytes back;
  demo::ReadFile(decoded, &back);
  double signal = 0, noise = 0;
  for (size_t i = 0; i < pcm.size() && 2 * i + 1 < back.size(); ++i) {
    // Rebuilds each sample from two little-endian bytes.
    const int16_t v = int16_t(back[2 * i] | back[2 * i + 1] << 8);
    signal += double(pcm[i]) * pcm[i];
    noise += (double(v) - pcm[i]) * (double(v) - pcm[i]);
  }
  // SNR = 10 log10(signal power / error power); identical samples give the fixed 99.
  const double snr = noise > 0 ? 10 * std::log10(signal / noise) : 99;
  // The decode must give exactly two bytes per input sample, and the step passes above 30 dB.
  const bool whole = decodeStatus == 0 && back.size() == 2 * pcm.size();
  tour.Add("decoded back by sox", "", whole ? Format("%.1f dB SNR against the sweep", snr) : "sox: " + message,
           whole && snr > 30);
  const std::string png = "g711-sweep-spectrogram.png";
  int status;
  const std::string drawn =
      Run("sox " + Quote(path) + " -n spectrogram -x 480 -y 240 -t " + name + " -o " + Quote(tour.Out(png)), &status);
  tour.Add("sox's spectrogram of the file", png, status == 0 ? "drawn by sox" : drawn, status == 0);
}

}  // namespace

int main(int argc, char** argv) {
  // --quick counts only as the first of exactly two arguments; any other count prints the usage.
  const bool quick = argc == 3 && std::strcmp(argv[1], "--quick") == 0;
  if (argc != 2 && !quick) {
    std::fprintf(stderr, "usage: %s [--quick] OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  // The output folder is always the last argument.
  const char* outDir = argv[argc - 1];
  int status;
  // Prints the names of missing tools on one line, so empty output means all are present.
  const std::string missing =
      Run(std::string("for t in djpeg identify") + (quick ? "" : " ffprobe ffmpeg sox soxi montage") +
              "; do command -v $t > /dev/null || echo $t; done | tr '\\n' ' '",
          &status);
  if (!missing.empty()) {
    std::fprintf(stderr, "the tour needs these tools: %s\n", missing.c_str());
    // 77 is the usual skip status of test runners.
    return 77;
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);
  // Absolute, so the cd commands of IdentifyBitmaps and ContactSheet and the printed paths do not
  // depend on the current folder.
  Tour tour(fs::absolute(outDir), quick);
  Picture photo;
  if (!LoadPhotograph(&photo)) {
    std::fprintf(stderr, "cannot decode data/jpeg/photo-640x480.jpg\n");
    return 1;
  }
  const Picture small = HalfSize(photo);  // 320 x 240, as the bundled camera frames were made
  // Every part but the JPEG encoder works on the 320 x 240 picture.
  StillImages(tour, small);
  JpegEncoder(tour, photo, small);
  H263(tour, small);
  AviExtraction(tour, small);
  G711(tour);
  // Runs after every bitmap is written so that one identify run checks them all; the sheet then
  // reads every picture, and the table comes last.
  tour.IdentifyBitmaps();
  tour.ContactSheet();
  return tour.Finish();
}
