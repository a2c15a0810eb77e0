#include "platform/vfw/vfw.h"

// Nothing that a driver hands on needs platform work here: every such message is answered 0.
extern "C" LRESULT WINAPI DefDriverProc(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM) { return 0; }
