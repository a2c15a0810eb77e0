/*
 * Shell path functions over plain strings. PathRemoveFileSpecA cuts the path in place at its last
 * backslash and keeps a drive or root backslash, and PathFileExistsA calls stat on the host path.
 */
#include "platform/shell/path.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/system/store.h"
#include "platform/system/system.h"

extern "C" {

BOOL WINAPI PathRemoveFileSpecA(LPSTR pszPath) {
  if (pszPath == nullptr || pszPath[0] == '\0') return FALSE;
  char* slash = std::strrchr(pszPath, '\\');
  // A root keeps its backslash: "\" or "C:\".
  char* root = pszPath;
  // root points past a drive's colon, so "C:b" is cut to "C:" and "C:\b" keeps "C:\".
  if (std::strlen(pszPath) >= 2 && pszPath[1] == ':') root += 2;
  if (slash == nullptr) {
    if (root != pszPath) {
      const bool changed = root[0] != '\0';
      root[0] = '\0';
      return changed;
    }
    // With no backslash and no drive, the name is the whole path and all of it is removed.
    pszPath[0] = '\0';
    return TRUE;
  }
  char* cut = slash == root ? slash + 1 : slash;
  const bool changed = cut[0] != '\0';
  cut[0] = '\0';
  return changed;
}

BOOL WINAPI PathFileExistsA(LPCSTR pszPath) {
  struct stat st;
  if (pszPath == nullptr || stat(platform::HostPath(pszPath).c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
}
