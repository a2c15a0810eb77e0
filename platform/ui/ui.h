// Resources, dialogs, painting and enhanced metafiles: the calls the library's About box makes.
// Headless here: dialogs run their procedure under a script (dialog_script.h) instead of a user.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "platform/win32.h"

extern "C" {

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);

HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE hmf);

HDC WINAPI BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam);
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
}

#endif
