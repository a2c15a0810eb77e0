// Deleting the system's copies of an INF file: inf\oemN.inf with its compiled inf\oemN.pnf.
#include <string>
#include <vector>

#include "installtool/devices.h"
#include "platform/framework/application.h"
#include "platform/framework/text_file.h"
#include "platform/shell/path.h"
#include "platform/system/system.h"

namespace padrigo {

namespace {

constexpr int kOemInfCount = 100;

// The Windows directory with a final backslash; false when the system gives none.
bool WindowsDirectory(std::string& directory) {
  const UINT needed = GetWindowsDirectoryA(nullptr, 0);
  if (needed == 0) return false;
  std::vector<char> buffer(needed + 1);
  const UINT length = GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
  if (length == 0 || length >= buffer.size()) return false;
  directory.assign(buffer.data(), length);
  if (directory.back() != '\\') directory += '\\';
  return true;
}

// The text of a file: its bytes up to the first zero byte.
bool ReadFileText(const std::string& path, std::string& text) {
  if (!framework::ReadWholeFile(path, text)) return false;
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return true;
}

// Calls matches(bytes of oemN.inf) for N 0 to 99 and deletes the copies it accepts with their .pnf.
template <typename Matches>
void DeleteOemInfsWhere(bool wholeFile, Matches matches) {
  std::string windows;
  if (!WindowsDirectory(windows)) return;
  for (int n = 0; n < kOemInfCount; ++n) {
    const std::string stem = windows + "\\inf\\oem" + std::to_string(n);
    const std::string inf = stem + ".inf";
    if (!PathFileExistsA(inf.c_str())) continue;
    std::string content;
    const bool read = wholeFile ? framework::ReadWholeFile(inf, content) : ReadFileText(inf, content);
    if (!read || !matches(content)) continue;
    DeleteFileA(inf.c_str());
    DeleteFileA((stem + ".pnf").c_str());
  }
}

}  // namespace

void DeleteOemInfsEqualTo(const std::string& infPath) {
  if (!PathFileExistsA(infPath.c_str())) {
    MessageBoxA(nullptr, "Delete OEM INF:Install inf invalid", framework::AppName().c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  // Whole files compared: a text cut at its first zero byte would make every UTF-16 INF that
  // starts alike equal.
  std::string given;
  if (!framework::ReadWholeFile(infPath, given)) return;
  DeleteOemInfsWhere(true, [&](const std::string& copy) { return copy == given; });
}

void DeleteOemInfsContaining(const std::string& searchText) {
  if (searchText.empty() || !IsDeviceSearchText(searchText)) return;
  DeleteOemInfsWhere(false, [&](const std::string& text) { return text.find(searchText) != std::string::npos; });
}

}  // namespace padrigo
