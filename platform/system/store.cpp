#include "platform/system/store.h"

#include <cstdio>
#include <cstdlib>

#include "platform/system/system.h"

namespace platform {

std::string StoreRoot() {
  const char* root = std::getenv(kStoreVariable);
  return root ? std::string(root) : std::string();
}

std::string HostPath(const std::string& windowsPath) {
  std::string host = windowsPath;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

std::string WindowsPath(const std::string& hostPath) {
  std::string windows = hostPath;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

void LogCall(const std::string& line) {
  const std::string root = StoreRoot();
  if (root.empty()) return;
  if (std::FILE* f = std::fopen((root + "/calls.log").c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

std::string CallResult(BOOL ok) { return ok ? std::string("TRUE") : "FALSE error " + std::to_string(GetLastError()); }

}  // namespace platform
