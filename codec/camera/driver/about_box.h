// The codec's About box: the dialog "About" with the logo "QLOGOEMF" painted into it.
#pragma once

#include "platform/win32.h"

namespace norvex {

// Runs the About dialog owned by owner; 1 when it ends normally, -1 when it cannot be created.
INT_PTR ShowAbout(HWND owner);

// The dialog procedure: paints the logo, ends on any command or on SC_CLOSE.
INT_PTR CALLBACK AboutDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The rectangle the logo is played into: the middle third of the painted width, from one
// fifteenth to one half of its height.
RECT LogoRect(const RECT& paint);

}  // namespace norvex
