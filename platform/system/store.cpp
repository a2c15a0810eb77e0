/*
 * Maps the Windows side onto a host folder named by an environment variable. StoreRoot reads the
 * variable on each call, and HostPath and WindowsPath swap the separators. LogCall appends to
 * calls.log under the root and does nothing when the root is empty or the file cannot be opened.
 */
#include "platform/system/store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/system.h"

namespace platform {

std::string StoreRoot() {
  const char* root = std::getenv(kStoreVariable);
  if (root == nullptr) return {};
  // The Windows form of such a path would split it at the backslash and reach outside the store.
  if (std::strchr(root, '\\') != nullptr) {
    // The refusal is printed once per process, but the root is refused on every call.
    static bool told = false;
    if (!told) std::fprintf(stderr, "%s refused: a backslash in its path \"%s\"\n", kStoreVariable, root);
    told = true;
    return {};
  }
  return root;
}

std::string HostPath(const std::string& windowsPath) {
  // Only the separators change, so "C:\x" becomes "C:/x" with its drive prefix kept.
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

// Reads GetLastError at this moment, so build the result right after the failing call, before
// another call changes the error.
std::string CallResult(BOOL ok) { return ok ? std::string("TRUE") : "FALSE error " + std::to_string(GetLastError()); }

}  // namespace platform
