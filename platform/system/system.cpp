/*
 * Stands in for the Windows system calls on a POSIX host. The last error is a per-thread value
 * that failing functions set. Paths cross between host and Windows forms through the store.
 * Allocation, deletion and message boxes map onto the C library, and deletions and message boxes
 * are logged to the store.
 */
#include "platform/system/system.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/store.h"

namespace {

// Kept per thread, so each thread's last error is its own.
thread_local DWORD lastError = ERROR_SUCCESS;
std::atomic<UINT> errorMode{0};

// Copies text into a caller buffer the way the system's path getters do: the length on success,
// the size needed (with its terminator) when the buffer is too small.
UINT CopyOut(const std::string& text, LPSTR buffer, UINT size) {
  // For example, text "C:\w" (4 characters) with size 4 returns 5 and writes nothing. With size 5
  // it copies 5 bytes and returns 4.
  if (buffer == nullptr || size <= text.size()) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    // Every other errno, including lack of space or memory, reads as access denied.
    default:
      return ERROR_ACCESS_DENIED;
  }
}

}  // namespace

extern "C" {

DWORD WINAPI GetLastError(void) { return lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

// Returns the previous mode. The atomic swap makes each concurrent caller see the mode set just
// before its own.
UINT WINAPI SetErrorMode(UINT uMode) { return errorMode.exchange(uMode); }

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  // Only the running executable (a null handle) is known, and any other module fails.
  if (hModule != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string path(4096, '\0');
  for (;;) {
    // readlink neither terminates nor reports a cut, so a result that fills the whole buffer may
    // be cut, and the buffer is then doubled and read again.
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) {
      SetLastError(ErrorFromErrno(errno));
      return 0;
    }
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  path = platform::WindowsPath(path);
  // The path is resolved before the buffer is checked, so a readlink failure reports its own error
  // first.
  if (nSize == 0 || lpFilename == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Too small: the path cut to the buffer, terminated, the buffer size returned.
  if (path.size() >= nSize) {
    // For example, a 10-character path with nSize 8 gets its first 7 characters and a terminator,
    // and 8 is returned. ModuleFileName treats that result as too small and grows its buffer.
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  const std::string root = platform::StoreRoot();
  if (root.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  // The Windows directory is the store's windows folder, so root "/s" gives "\s\windows".
  return CopyOut(platform::WindowsPath(root + "/windows"), lpBuffer, uSize);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  BOOL ok = TRUE;
  if (unlink(platform::HostPath(lpFileName).c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno));
    ok = FALSE;
  }
  // Logged whatever the result, with the last error when the call failed.
  platform::LogCall(std::string("DeleteFileA(") + lpFileName + ") = " + platform::CallResult(ok));
  return ok;
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  // A zero-byte request still asks for one byte, because malloc(0) may return null and would then
  // be reported as out of memory.
  const size_t n = uBytes ? uBytes : 1;
  void* p = (uFlags & LMEM_ZEROINIT) ? std::calloc(n, 1) : std::malloc(n);
  if (p == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  const std::string caption = lpCaption ? lpCaption : "Error";
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), lpText ? lpText : "");
  char type[16];
  std::snprintf(type, sizeof type, "0x%X", uType);
  platform::LogCall("MessageBoxA(" + std::string(lpText ? lpText : "") + ", " + caption + ", " + type + ") = 1");
  // Every box answers OK whatever buttons uType asks for, and the caption falls back to "Error".
  return IDOK;
}

}  // extern "C"
