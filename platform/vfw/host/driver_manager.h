// A small video compression manager for hosts: opens a driver library by path and talks to its
// DriverProc the way a video application's manager does.
#pragma once

#include "platform/win32.h"

extern "C" {

struct ICDriverHandle;
typedef ICDriverHandle* HIC;

// Loads the library (DRV_LOAD, DRV_ENABLE on its first open) and opens one instance (DRV_OPEN with an
// ICOPEN of fccType, fccHandler and mode). Null when the library, its DriverProc or the open fails.
HIC ICOpenDriver(const char* libraryPath, DWORD fccType, DWORD fccHandler, UINT mode);

// DRV_CLOSE; on the library's last open also DRV_DISABLE, DRV_FREE and unloading. ICERR_OK, or
// ICERR_BADHANDLE for a null handle.
LRESULT ICClose(HIC hic);

// Sends one message to the instance's DriverProc with its driver id and handle.
LRESULT ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2);

// ICM_DECOMPRESS with a record built from the arguments (ckid 0).
LRESULT ICDecompress(HIC hic, DWORD dwFlags, LPBITMAPINFOHEADER lpbiFormat, LPVOID lpData, LPBITMAPINFOHEADER lpbi,
                     LPVOID lpBits);
}

// The manager's shorthands, as video applications know them.
inline LRESULT ICGetInfo(HIC hic, ICINFO* info, DWORD cb) {
  return ICSendMessage(hic, ICM_GETINFO, reinterpret_cast<DWORD_PTR>(info), cb);
}
inline LRESULT ICGetState(HIC hic, void* data, DWORD cb) {
  return ICSendMessage(hic, ICM_GETSTATE, reinterpret_cast<DWORD_PTR>(data), cb);
}
inline LRESULT ICSetState(HIC hic, const void* data, DWORD cb) {
  return ICSendMessage(hic, ICM_SETSTATE, reinterpret_cast<DWORD_PTR>(data), cb);
}
inline LRESULT ICGetStateSize(HIC hic) { return ICGetState(hic, nullptr, 0); }
inline bool ICQueryAbout(HIC hic) {
  return ICSendMessage(hic, ICM_ABOUT, static_cast<DWORD_PTR>(-1), ICMF_ABOUT_QUERY) == ICERR_OK;
}
inline LRESULT ICAbout(HIC hic, HWND owner) {
  return ICSendMessage(hic, ICM_ABOUT, reinterpret_cast<DWORD_PTR>(owner), 0);
}
inline bool ICQueryConfigure(HIC hic) {
  return ICSendMessage(hic, ICM_CONFIGURE, static_cast<DWORD_PTR>(-1), ICMF_CONFIGURE_QUERY) == ICERR_OK;
}
inline LRESULT ICConfigure(HIC hic, HWND owner) {
  return ICSendMessage(hic, ICM_CONFIGURE, reinterpret_cast<DWORD_PTR>(owner), 0);
}
inline LRESULT ICDecompressQuery(HIC hic, const void* in, const void* out) {
  return ICSendMessage(hic, ICM_DECOMPRESS_QUERY, reinterpret_cast<DWORD_PTR>(in), reinterpret_cast<DWORD_PTR>(out));
}
inline LRESULT ICDecompressGetFormat(HIC hic, const void* in, void* out) {
  return ICSendMessage(hic, ICM_DECOMPRESS_GET_FORMAT, reinterpret_cast<DWORD_PTR>(in),
                       reinterpret_cast<DWORD_PTR>(out));
}
inline LRESULT ICDecompressGetFormatSize(HIC hic, const void* in) { return ICDecompressGetFormat(hic, in, nullptr); }
inline LRESULT ICDecompressBegin(HIC hic, const void* in, void* out) {
  return ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, reinterpret_cast<DWORD_PTR>(in), reinterpret_cast<DWORD_PTR>(out));
}
inline LRESULT ICDecompressEnd(HIC hic) { return ICSendMessage(hic, ICM_DECOMPRESS_END, 0, 0); }
