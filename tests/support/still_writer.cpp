/*
 * Builds still-image segment streams for tests on top of the frame writer's block coder.
 * WriteStream walks the segments in order and tracks the quantisation set each code selects
 * through QuantSetFor. For each segment it writes the marker, fill and big-endian size fields,
 * then the blocks that Entropy codes with that set. PlanesOf makes a segment's planes from RGB,
 * Request and Params fill caller records, and PeerDecode sends the same blocks through libjpeg for
 * comparison.
 */
#include "tests/support/still_writer.h"

#include <algorithm>
#include <cmath>

namespace stilltest {

// The low digit picks the set, capped at 5: 0xD3 gives 3, 0xC9 gives 5, 0xC0 keeps previous, and
// 0xC4 alone maps to 2.
int QuantSetFor(uint8_t code, int previous) {
  const int digit = code & 0x0F;
  if (digit == 0) return previous;
  return code == 0xC4 ? 2 : std::min(digit, 5);
}

std::vector<uint8_t> Entropy(const qjpgtest::FramePlanes& planes, int quantSet, qjpgtest::Fault fault,
                             long faultBlock) {
  qjpgtest::PayloadOptions options;
  options.quantSet = quantSet;
  options.fault = fault;
  options.faultBlock = faultBlock;
  std::vector<uint8_t> data = qjpgtest::EncodePayload(planes, options);
  // EncodePayload ends with FF D9 unless a fault removes it; these two bytes are dropped so the
  // next segment's marker follows the blocks directly.
  data.resize(data.size() - 2);  // the frame's FF D9
  return data;
}

std::vector<uint8_t> WriteStream(const std::vector<Segment>& segments, bool endMarker) {
  std::vector<uint8_t> out;
  int set = 0;
  for (const Segment& s : segments) {
    // The set is updated before coding, so a segment uses the set its own code selects; it starts
    // at 0.
    set = QuantSetFor(s.code, set);
    out.insert(out.end(), s.before.begin(), s.before.end());
    out.push_back(0xFF);
    out.insert(out.end(), static_cast<size_t>(s.fill), 0xFF);
    out.push_back(s.code);
    // A negative override means the planes' size; each field goes out as 16 bits, high byte first,
    // so 320 becomes 01 40.
    const long h = s.heightField >= 0 ? s.heightField : s.planes.height;
    const long w = s.widthField >= 0 ? s.widthField : s.planes.width;
    for (const long v : {h, w}) {
      out.push_back(static_cast<uint8_t>(v >> 8));
      out.push_back(static_cast<uint8_t>(v));
    }
    // A size-only segment writes no blocks, but its set change still applies to later segments.
    if (s.sizeOnly) continue;
    std::vector<uint8_t> data = Entropy(s.planes, set, s.fault, s.faultBlock);
    // Only shortens the data, never extends it.
    if (s.keepBytes >= 0) data.resize(std::min(data.size(), static_cast<size_t>(s.keepBytes)));
    out.insert(out.end(), data.begin(), data.end());
  }
  if (endMarker) out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

qjpgtest::FramePlanes PlanesOf(int kind, const std::vector<uint8_t>& rgb, int width, int height) {
  if (kind != kMosaic) return qjpgtest::PlanesFromRgb(kind, rgb.data(), width, height);
  qjpgtest::FramePlanes p = qjpgtest::MakePlanes(0, width, height);
  // Rounds to nearest and limits to 0..255.
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      // a is the cell's top-left pixel (Y1, Cb, Cr) and d its bottom-right (Y2).
      const uint8_t* a = &rgb[3 * (size_t(2 * y) * width + 2 * x)];
      const uint8_t* d = &rgb[3 * (size_t(2 * y + 1) * width + 2 * x + 1)];
      const double r = a[0], g = a[1], b = a[2];
      p.at(0, x, y) = clamp(0.299 * r + 0.587 * g + 0.114 * b);
      p.at(1, x, y) = clamp(-0.168736 * r - 0.331264 * g + 0.5 * b + 128);
      p.at(2, x, y) = clamp(0.5 * r - 0.418688 * g - 0.081312 * b + 128);
      p.at(3, x, y) = clamp(0.299 * d[0] + 0.587 * d[1] + 0.114 * d[2]);
    }
  }
  return p;
}

ConvertRequest Request(uint32_t type, uint32_t width, uint32_t height, uint32_t sourceLength, uint32_t sensorWord) {
  ConvertRequest r{};
  r.type = type;
  r.width = width;
  r.height = height;
  r.sourceLength = sourceLength;
  r.sensorWord = sensorWord;
  return r;
}

ConvertParams Params(uint16_t colourOn, uint16_t gammaLevel, uint32_t saturationEnable, uint32_t autoLevels) {
  ConvertParams p{};
  p.colourOn = colourOn;
  p.gammaLevel = gammaLevel;
  p.saturationEnable = saturationEnable;
  p.autoLevels = autoLevels;
  return p;
}

qjpgtest::RawDecode PeerDecode(const qjpgtest::FramePlanes& planes, int quantSet) {
  qjpgtest::PayloadOptions options;
  options.quantSet = quantSet;
  // Set 1 is coded with its own factors and wrapped with its tables; other sets are coded as
  // dequantised coefficients under tables of ones.
  options.dequantised = quantSet != 1;
  const std::vector<uint8_t> payload = qjpgtest::EncodePayload(planes, options);
  const std::vector<uint8_t> jfif =
      qjpgtest::WrapAsJfif(payload, planes.mode, planes.width, planes.height, quantSet, false, quantSet != 1);
  return qjpgtest::DecodeJfifRaw(jfif, planes.mode, planes.width, planes.height);
}

}  // namespace stilltest
