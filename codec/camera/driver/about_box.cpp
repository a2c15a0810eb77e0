#include "codec/camera/driver/about_box.h"

#include "codec/core/module_handle.h"
#include "platform/ui/ui.h"

namespace norvex {

RECT LogoRect(const RECT& paint) {
  const LONG w = paint.right - paint.left;
  const LONG h = paint.bottom - paint.top;
  return RECT{paint.left + w / 3, paint.top + h / 15, paint.right - w / 3, paint.top + h / 2};
}

INT_PTR CALLBACK AboutDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_PAINT: {
      // Each call fails quietly when the logo is missing: the box then paints no picture.
      HRSRC res = FindResourceA(ModuleHandle, "QLOGOEMF", "EMFDATA");
      HGLOBAL data = LoadResource(ModuleHandle, res);
      const void* bits = LockResource(data);
      HENHMETAFILE logo = SetEnhMetaFileBits(SizeofResource(ModuleHandle, res), static_cast<const BYTE*>(bits));
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      const RECT where = LogoRect(ps.rcPaint);
      PlayEnhMetaFile(dc, logo, &where);
      DeleteEnhMetaFile(logo);
      EndPaint(hwnd, &ps);
      return TRUE;
    }
    case WM_COMMAND:
      EndDialog(hwnd, 1);
      return TRUE;
    case WM_SYSCOMMAND:
      if (wParam == SC_CLOSE) {
        EndDialog(hwnd, 1);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR ShowAbout(HWND owner) { return DialogBoxParamA(ModuleHandle, "About", owner, AboutDlgProc, 0); }

}  // namespace norvex
