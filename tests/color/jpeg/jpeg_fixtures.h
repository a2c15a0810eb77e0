// Shared helpers of the JPEG decoder tests: the bundled pictures and libjpeg-turbo as the peer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jpegtest {

std::string DataPath(const std::string& name);  // data/jpeg/<name>
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string TempPath(const std::string& name);  // a fresh path in the test's temporary folder

// libjpeg-turbo's decode with the integer transform and box upsampling.
struct PeerPicture {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> bgr;                  // width x height x 3, top-down (colour or grey)
  std::vector<std::vector<uint8_t>> planes;  // raw component planes, each planeW x planeH
  std::vector<int> planeW, planeH;
  bool ok = false;
};
PeerPicture PeerDecode(const std::vector<uint8_t>& jpeg);

// Largest absolute difference and PSNR of our bottom-up W-wide BGR24 bitmap against the peer's
// top-down picture, over the peer's width x height.
struct Diff {
  int maxAbs = 0;
  double psnr = 0;
};
Diff CompareBitmap(const std::vector<uint8_t>& ours, int oursWidth, int oursHeight, const PeerPicture& peer);

// Offset of the first marker code `code` (the byte after FF) in a file, or npos.
size_t FindMarker(const std::vector<uint8_t>& jpeg, uint8_t code);

}  // namespace jpegtest
