// The lines in which the driver check reports what the manager and the driver answered: written alike
// by the program under Wine (windows/tests/wine_checks.cpp) and by the Linux side, then compared.
#pragma once

#include <cstdio>
#include <string>

namespace driver_report {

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
std::string FrameLine(const std::string& name, long long format, long long query, long long begin,
                      long long decompress, long long end, const Header& out) {
  char line[512];
  std::snprintf(line, sizeof line, "%s format=%lld query=%lld begin=%lld decompress=%lld end=%lld out=%ldx%ld/%u/%lu\n",
                name.c_str(), format, query, begin, decompress, end, static_cast<long>(out.biWidth),
                static_cast<long>(out.biHeight), static_cast<unsigned>(out.biBitCount),
                static_cast<unsigned long>(out.biSizeImage));
  return line;
}

inline std::string CloseLine(long long result) { return "close=" + std::to_string(result) + "\n"; }

}  // namespace driver_report
