// The installable-driver services a driver library calls (the manager side lives in host/).
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <vfw.h>
#else

#include "platform/win32.h"

extern "C" {

// Default handling of a driver message the driver does not answer itself.
LRESULT WINAPI DefDriverProc(DWORD_PTR dwDriverIdentifier, HDRVR hdrvr, UINT uMsg, LPARAM lParam1, LPARAM lParam2);
}

#endif
