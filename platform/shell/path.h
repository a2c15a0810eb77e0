// The shell's path functions that the install tool calls.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <shlwapi.h>
#else

#include "platform/win32.h"

extern "C" {

// Removes the last component and its backslash ("\a\b.exe" -> "\a", "C:\b.exe" -> "C:\",
// "\b.exe" -> "\"); TRUE when something was removed.
BOOL WINAPI PathRemoveFileSpecA(LPSTR pszPath);

// TRUE when a file or folder of that name exists.
BOOL WINAPI PathFileExistsA(LPCSTR pszPath);
}

#endif
