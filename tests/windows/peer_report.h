// The lines in which the checks report what the library and the system's functions answered: written
// alike by the program under Wine (windows/tests/wine_checks.cpp) and by the Linux side, then compared.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace peer_report {

// A wide name as ASCII ('?' for anything else), up to its terminating zero.
template <typename Char>
std::string Narrow(const Char* text) {
  std::string s;
  for (; *text != 0; ++text) s += *text < 0x80 ? static_cast<char>(*text) : '?';
  return s;
}

// ICGetInfo's result and the driver's fields of the record (szDriver is the manager's: InfoDriverLine).
template <typename Info>
std::string InfoLine(long long result, const Info& info) {
  char line[512];
  std::snprintf(line, sizeof line,
                "info result=%lld size=%lu type=%08lx handler=%08lx flags=%lu version=%lx icm=%lx name=%s "
                "description=%s\n",
                result, static_cast<unsigned long>(info.dwSize), static_cast<unsigned long>(info.fccType),
                static_cast<unsigned long>(info.fccHandler), static_cast<unsigned long>(info.dwFlags),
                static_cast<unsigned long>(info.dwVersion), static_cast<unsigned long>(info.dwVersionICM),
                Narrow(info.szName).c_str(), Narrow(info.szDescription).c_str());
  return line;
}

template <typename Info>
std::string InfoDriverLine(const Info& info) {
  return "info driver=" + Narrow(info.szDriver) + "\n";
}

inline std::string QueriesLine(bool about, bool configure) {
  return std::string("about=") + (about ? "1" : "0") + " configure=" + (configure ? "1" : "0") + "\n";
}

// One frame: the result of each message and the output format the driver gave.
template <typename Header>
std::string FrameLine(const std::string& name, long long format, long long query, long long begin, long long decompress,
                      long long end, const Header& out) {
  char line[512];
  std::snprintf(line, sizeof line, "%s format=%lld query=%lld begin=%lld decompress=%lld end=%lld out=%ldx%ld/%u/%lu\n",
                name.c_str(), format, query, begin, decompress, end, static_cast<long>(out.biWidth),
                static_cast<long>(out.biHeight), static_cast<unsigned>(out.biBitCount),
                static_cast<unsigned long>(out.biSizeImage));
  return line;
}

// ICAbout and ICConfigure with a user who presses the box's OK button.
inline std::string BoxesLine(long long about, long long configure) {
  return "about_box=" + std::to_string(about) + " configure_box=" + std::to_string(configure) + "\n";
}

// The library's resources: the About dialog found, the logo's size, and what the metafile's header says
// (bounds, size, records) once it is made from the logo's bytes, and whether it played.
inline std::string ResourcesLine(bool dialog, unsigned long logoSize, const long bounds[4], unsigned long bytes,
                                 unsigned long records, bool played) {
  char line[512];
  std::snprintf(line, sizeof line,
                "resources dialog=%d logo=%lu bounds=%ld,%ld,%ld,%ld bytes=%lu records=%lu played=%d\n", dialog ? 1 : 0,
                logoSize, bounds[0], bounds[1], bounds[2], bounds[3], bytes, records, played ? 1 : 0);
  return line;
}

inline std::string CloseLine(long long result) { return "close=" + std::to_string(result) + "\n"; }

// One ExtractBitmapFromAviFile call: its result, the header it left, the frame count and the duration
// (its bits too, so that the comparison is exact).
template <typename Header>
std::string AviLine(const std::string& name, const char* call, int result, const Header& h, int frames, float seconds) {
  unsigned bits = 0;
  static_assert(sizeof bits == sizeof seconds);
  std::memcpy(&bits, &seconds, sizeof bits);
  char line[512];
  std::snprintf(line, sizeof line,
                "%s %s result=%d bmih=%lu,%ld,%ld,%u,%u,%08lx,%lu,%ld,%ld,%lu,%lu frames=%d seconds=%.6f/%08x\n",
                name.c_str(), call, result, static_cast<unsigned long>(h.biSize), static_cast<long>(h.biWidth),
                static_cast<long>(h.biHeight), static_cast<unsigned>(h.biPlanes), static_cast<unsigned>(h.biBitCount),
                static_cast<unsigned long>(h.biCompression), static_cast<unsigned long>(h.biSizeImage),
                static_cast<long>(h.biXPelsPerMeter), static_cast<long>(h.biYPelsPerMeter),
                static_cast<unsigned long>(h.biClrUsed), static_cast<unsigned long>(h.biClrImportant), frames,
                static_cast<double>(seconds), bits);
  return line;
}

// One file through extract (ExtractBitmapFromAviFile): the report alone, then, when that succeeded,
// with a canary-filled picture buffer of w x h x 3 bytes, which ends in pixels.
template <typename Header, typename Extract>
std::string AviReport(const std::string& name, const char* path, Extract extract, std::string* pixels) {
  Header h;
  std::memset(&h, 0x5A, sizeof h);
  int frames = -1;
  float seconds = -1;
  int result = extract(path, &h, nullptr, &frames, &seconds);
  std::string report = AviLine(name, "report", result, h, frames, seconds);
  pixels->clear();
  if (result != 1 || h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > 4096 || h.biHeight > 4096) return report;
  pixels->assign(static_cast<size_t>(h.biWidth) * static_cast<size_t>(h.biHeight) * 3, static_cast<char>(0xA5));
  std::memset(&h, 0x5A, sizeof h);
  frames = -1;
  seconds = -1;
  result = extract(path, &h, pixels->data(), &frames, &seconds);
  return report + AviLine(name, "decode", result, h, frames, seconds);
}

}  // namespace peer_report
