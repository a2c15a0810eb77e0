/*
 * Reads files through host paths mapped from their Windows forms. ReadWholeFile reads in 4096-byte
 * chunks until fread returns 0, and ReadTextLines splits that buffer at each line feed.
 */
#include "platform/framework/text_file.h"

#include <cstdio>

#include "platform/system/store.h"

namespace framework {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::FILE* f = std::fopen(platform::HostPath(path).c_str(), "rb");
  if (f == nullptr) return false;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  // fread returning 0 means either end of file or an error, and ferror tells them apart so a read
  // fault is not taken for a short file.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  size_t begin = 0;
  while (begin < bytes.size()) {
    size_t end = bytes.find('\n', begin);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    // A carriage return before the line feed belongs to the line end.
    size_t stop = end;
    // Only a CR right before a found LF is dropped, so "a\r" with no final LF keeps its CR. A
    // final "\n" adds no empty line because begin then equals the size.
    if (end < bytes.size() && stop > begin && bytes[stop - 1] == '\r') --stop;
    // Lines are added after whatever the vector already holds.
    lines.push_back(bytes.substr(begin, stop - begin));
    begin = next;
  }
  return true;
}

}  // namespace framework
