// Writes the bundled camera frames (data/camera/NAME.fmt and NAME.qjpg) from a photograph, with the
// test-side frame writer. Run once by hand (`make camera-frames`); the results are committed.
// usage: make_camera_frames PHOTO.jpg OUTPUT_DIR   (PHOTO at least 640 x 480)
#include <jpeglib.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/qjpg_writer.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool ReadJpeg(const char* path, Picture* pic) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  pic->width = static_cast<int>(cinfo.output_width);
  pic->height = static_cast<int>(cinfo.output_height);
  pic->rgb.resize(size_t(pic->width) * pic->height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &pic->rgb[size_t(cinfo.output_scanline) * pic->width * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return true;
}

// The centre w x h of the picture, each pixel the rounded mean of a k x k block.
Picture Shrink(const Picture& src, int w, int h, int k) {
  Picture out{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
  const int x0 = (src.width - w * k) / 2, y0 = (src.height - h * k) / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < k; ++dy) {
          for (int dx = 0; dx < k; ++dx) sum += src.at(x0 + x * k + dx, y0 + y * k + dy)[c];
        }
        out.rgb[(size_t(y) * w + x) * 3 + c] = static_cast<uint8_t>((sum + k * k / 2) / (k * k));
      }
    }
  }
  return out;
}

// Mosaic cells that sample the picture as a G R / B G sensor does, one cell per 2 x 2 pixels.
std::vector<uint8_t> BayerCells(const Picture& p) {
  std::vector<uint8_t> cells;
  for (int y = 0; y < p.height; y += 2) {
    for (int x = 0; x < p.width; x += 2) {
      cells.push_back(p.at(x + 1, y)[0]);      // R
      cells.push_back(p.at(x, y)[1]);          // G
      cells.push_back(p.at(x, y + 1)[2]);      // B
      cells.push_back(p.at(x + 1, y + 1)[1]);  // second G
    }
  }
  return cells;
}

// One cell per pixel, for mosaics whose cells each become an output pixel.
std::vector<uint8_t> PixelCells(const Picture& p) {
  std::vector<uint8_t> cells;
  for (size_t i = 0; i < p.rgb.size(); i += 3) {
    cells.insert(cells.end(), {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2], p.rgb[i + 1]});
  }
  return cells;
}

bool Write(const std::string& dir, const std::string& name, const BITMAPINFOHEADER& format,
           const std::vector<uint8_t>& frame) {
  BITMAPINFOHEADER f = format;
  f.biSizeImage = static_cast<DWORD>(frame.size());
  std::ofstream fmt(dir + "/" + name + ".fmt", std::ios::binary);
  fmt.write(reinterpret_cast<const char*>(&f), sizeof f);
  std::ofstream data(dir + "/" + name + ".qjpg", std::ios::binary);
  data.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
  std::printf("%s: %zu bytes\n", name.c_str(), frame.size());
  return fmt && data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PHOTO.jpg OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  Picture photo;
  if (!ReadJpeg(argv[1], &photo) || photo.width < 640 || photo.height < 480) {
    std::fprintf(stderr, "cannot read a picture of at least 640 x 480 from %s\n", argv[1]);
    return 1;
  }
  const std::string dir = argv[2];
  const int w = 320, h = 240, set = 3;
  const Picture small = Shrink(photo, w, h, 2);
  bool ok = true;

  auto frame = [&](const std::string& name, const qjpgtest::FramePlanes& planes, int mode, uint32_t openFlags, int outW,
                   int outH) {
    qjpgtest::PayloadOptions options;
    options.quantSet = set;
    options.chromaTables = mode >= 5;
    const std::vector<uint8_t> payload = qjpgtest::EncodePayload(planes, options);
    const uint32_t extra = options.chromaTables ? 0x20 : 0;
    ok &= Write(dir, name, qjpgtest::MakeStreamFormat(outW, outH, openFlags, mode, set),
                qjpgtest::MakeFrame(payload, qjpgtest::FrameFlags(mode, set, extra)));
  };

  const std::vector<uint8_t> cells = BayerCells(small);
  for (int mode = 0; mode <= 3; ++mode) {
    frame("mode" + std::to_string(mode) + "-mosaic", qjpgtest::PlanesFromCells(mode, cells.data(), w, h), mode, 0, w,
          h);
  }
  for (int mode = 4; mode <= 7; ++mode) {
    frame("mode" + std::to_string(mode) + "-yuv", qjpgtest::PlanesFromRgb(mode, small.rgb.data(), w, h), mode, 0, w, h);
  }
  // DoubleSize: a 640 x 480 mosaic whose cells are the 320 x 240 picture's pixels.
  const std::vector<uint8_t> pixelCells = PixelCells(small);
  frame("mode2-doublesize", qjpgtest::PlanesFromCells(2, pixelCells.data(), 2 * w, 2 * h), 2, 1, w, h);
  // ReducedFrames: 320 x 240 frames shown at 352 x 288.
  frame("mode6-reduced", qjpgtest::PlanesFromRgb(6, small.rgb.data(), w, h), 6, 8, 352, 288);
  // A whole JPEG picture.
  ok &=
      Write(dir, "mode8-jpeg", qjpgtest::MakeStreamFormat(w, h, 0, 8, 0),
            qjpgtest::MakeFrame(qjpgtest::EncodeBaselineJpeg(small.rgb.data(), w, h, 85), qjpgtest::FrameFlags(8, 0)));
  return ok ? 0 : 1;
}
