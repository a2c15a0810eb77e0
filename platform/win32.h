// Our own stand-in for the few platform types, records and constants the library uses.
// Every platform record lives here so that a Windows build can swap this file for the real headers:
// there (_WIN32) it includes them; platform/windows/layout_check.cpp compares the two.
#pragma once

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#endif

// Enumerations have a fixed type in C++ (enum NORVEX_ENUM_TYPE(DWORD) {...}); C has plain ones.
#ifdef __cplusplus
#define NORVEX_ENUM_TYPE(type) : type
#else
// C gives these enumerations no fixed underlying type; only a C++ build pins each one to the type
// named.
#define NORVEX_ENUM_TYPE(type)
#endif

#if defined(_WIN32) && !defined(NORVEX_WIN32_STAND_IN)
// The Windows build: the platform's own headers.
#define NORVEX_WINDOWS_HEADERS
// clang-format off: aviriff.h builds on vfw.h
#include <windows.h>
#include <aviriff.h>
#include <vfw.h>
// clang-format on
#define NORVEX_API __stdcall
#else

#if defined(_WIN32) && !defined(_WIN64)
// 32-bit Windows builds without the system headers keep the stdcall convention, so driver entries
// and callbacks match the system's calling convention; on other targets the macros expand to
// nothing.
#define NORVEX_API __stdcall
#define WINAPI __stdcall
#define CALLBACK __stdcall
#else
#define NORVEX_API
#define WINAPI
#define CALLBACK
#endif

// Fixed-width types keep DWORD and LONG at 32 bits even where long is 64, which the layout
// static_asserts below depend on.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
#ifdef __cplusplus
// char16_t in C++ lets u"" literals fill the UTF-16 name fields; C uses an integer of the same
// size.
typedef char16_t WCHAR;
#else
typedef uint16_t WCHAR;
#endif
typedef void* HANDLE;
typedef void* HINSTANCE;
typedef void* HMODULE;
typedef void* LPVOID;
// Pointer-sized, so a message parameter can carry an address, as DRV_OPEN and ICM_DECOMPRESS do.
typedef intptr_t LPARAM;
typedef uintptr_t WPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t DWORD_PTR;

#ifndef TRUE
// Guarded because another header may already define them.
#define TRUE 1
#define FALSE 0
#endif
#endif  // the stand-in's types

#ifdef __cplusplus
// The first character becomes the lowest byte: MakeFourCC('v','i','d','s') is 0x73646976, with 'v'
// (0x76) at the bottom. The cast to BYTE keeps a negative char from spreading sign bits into the
// higher bytes.
constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}
#endif

#ifndef NORVEX_WINDOWS_HEADERS

// DllMain reasons.
enum NORVEX_ENUM_TYPE(DWORD) {
  DLL_PROCESS_DETACH = 0,
  DLL_PROCESS_ATTACH = 1,
  DLL_THREAD_ATTACH = 2,
  DLL_THREAD_DETACH = 3,
};

// Bitmap compression codes.
enum NORVEX_ENUM_TYPE(DWORD) {
  // The values of biCompression; BI_RGB marks uncompressed pixels.
  BI_RGB = 0,
  BI_RLE8 = 1,
  BI_RLE4 = 2,
  BI_BITFIELDS = 3,
};

#ifdef __cplusplus
// In C++ this goes through MakeFourCC, so the result is a typed constant expression; the C macro
// performs the same shifts inline.
#define mmioFOURCC(a, b, c, d) MakeFourCC(a, b, c, d)
#else
#define mmioFOURCC(a, b, c, d) \
  ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#endif

// The 40-byte bitmap header. The assertions pin every offset, so any change in padding breaks the
// build rather than the data.
typedef struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
#ifdef __cplusplus
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4);
static_assert(offsetof(BITMAPINFOHEADER, biHeight) == 8);
static_assert(offsetof(BITMAPINFOHEADER, biPlanes) == 12);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
static_assert(offsetof(BITMAPINFOHEADER, biXPelsPerMeter) == 24);
static_assert(offsetof(BITMAPINFOHEADER, biYPelsPerMeter) == 28);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(offsetof(BITMAPINFOHEADER, biClrImportant) == 36);
#endif

#pragma pack(push, 2)
// Packed to 2 so that bfSize sits at offset 2 as in the file; natural alignment would move it to 4
// and make the struct 16 bytes instead of 14.
typedef struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(offsetof(BITMAPFILEHEADER, bfSize) == 2);
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
#endif

// --- Handles and small types of the driver, dialog and graphics interfaces --------------------------
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef const char* LPCSTR;
typedef char* LPSTR;
// Each handle kind is a pointer to its own incomplete struct, so passing an HWND where an HDC is
// wanted fails to compile; the headless dialog code defines HWND__ and HDC__ itself.
typedef struct HDRVR__* HDRVR;
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HRSRC__* HRSRC;
typedef void* HGLOBAL;
typedef struct HENHMETAFILE__* HENHMETAFILE;

// Truncates the id to 16 bits and carries it in a pointer value, so RT_DIALOG is the pointer 0x5.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(static_cast<WORD>(i))))
// Any value below 0x10000 counts as an integer id; this is why ids are limited to 16 bits.
#define IS_INTRESOURCE(p) ((reinterpret_cast<UINT_PTR>(p) >> 16) == 0)
#define RT_DIALOG MAKEINTRESOURCEA(5)

// One declared color entry makes the struct 40 + 4 = 44 bytes.
typedef struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  DWORD bmiColors[1];
} BITMAPINFO;
typedef BITMAPINFO* LPBITMAPINFO;
#ifdef __cplusplus
static_assert(sizeof(BITMAPINFO) == 44);
#endif

// --- Installable driver messages ------------------------------------------------------------------
enum NORVEX_ENUM_TYPE(UINT) {
  // The lifecycle messages are sent in the order load, enable, open and later close, disable,
  // free; codec messages begin at DRV_USER.
  DRV_LOAD = 0x0001,
  DRV_ENABLE = 0x0002,
  DRV_OPEN = 0x0003,
  DRV_CLOSE = 0x0004,
  DRV_DISABLE = 0x0005,
  DRV_FREE = 0x0006,
  DRV_CONFIGURE = 0x0007,
  DRV_QUERYCONFIGURE = 0x0008,
  DRV_INSTALL = 0x0009,
  DRV_REMOVE = 0x000A,
  DRV_EXITSESSION = 0x000B,
  DRV_POWER = 0x000F,
  DRV_USER = 0x4000,
};

// --- Video compression manager: messages, codes and records ---------------------------------------
enum NORVEX_ENUM_TYPE(UINT) {
  // Worked values: ICM_GETINFO is 0x4000 + 0x1000 + 2 = 0x5002, and ICM_DECOMPRESS is 0x4000 + 13
  // = 0x400D. The list is not in numeric order (ICM_DRAW_BEGIN is +15 but follows +31), so
  // neighbours here are not neighbours in value.
  ICM_USER = DRV_USER,
  ICM_RESERVED_LOW = DRV_USER + 0x1000,
  ICM_GETSTATE = ICM_RESERVED_LOW + 0,
  ICM_SETSTATE = ICM_RESERVED_LOW + 1,
  ICM_GETINFO = ICM_RESERVED_LOW + 2,
  ICM_CONFIGURE = ICM_RESERVED_LOW + 10,
  ICM_ABOUT = ICM_RESERVED_LOW + 11,
  ICM_GETDEFAULTQUALITY = ICM_RESERVED_LOW + 30,
  ICM_GETQUALITY = ICM_RESERVED_LOW + 31,
  ICM_SETQUALITY = ICM_RESERVED_LOW + 32,
  ICM_COMPRESS_GET_FORMAT = ICM_USER + 4,
  ICM_COMPRESS_GET_SIZE = ICM_USER + 5,
  ICM_COMPRESS_QUERY = ICM_USER + 6,
  ICM_COMPRESS_BEGIN = ICM_USER + 7,
  ICM_COMPRESS = ICM_USER + 8,
  ICM_COMPRESS_END = ICM_USER + 9,
  ICM_DECOMPRESS_GET_FORMAT = ICM_USER + 10,
  ICM_DECOMPRESS_QUERY = ICM_USER + 11,
  ICM_DECOMPRESS_BEGIN = ICM_USER + 12,
  ICM_DECOMPRESS = ICM_USER + 13,
  ICM_DECOMPRESS_END = ICM_USER + 14,
  ICM_DECOMPRESS_SET_PALETTE = ICM_USER + 29,
  ICM_DECOMPRESS_GET_PALETTE = ICM_USER + 30,
  ICM_DRAW_QUERY = ICM_USER + 31,
  ICM_DRAW_BEGIN = ICM_USER + 15,
  ICM_DRAW = ICM_USER + 33,
  ICM_DRAW_END = ICM_USER + 21,
  ICM_DECOMPRESSEX_BEGIN = ICM_USER + 60,
  ICM_DECOMPRESSEX_QUERY = ICM_USER + 61,
  ICM_DECOMPRESSEX = ICM_USER + 62,
  ICM_DECOMPRESSEX_END = ICM_USER + 63,
};

// Results of the compression messages.
enum NORVEX_ENUM_TYPE(LRESULT) {
  // Zero is success and every failure is negative.
  ICERR_OK = 0,
  ICERR_UNSUPPORTED = -1,
  ICERR_BADFORMAT = -2,
  ICERR_MEMORY = -3,
  ICERR_INTERNAL = -4,
  ICERR_BADFLAGS = -5,
  ICERR_BADPARAM = -6,
  ICERR_BADSIZE = -7,
  ICERR_BADHANDLE = -8,
  ICERR_ERROR = -100,
};

// lParam1 of ICM_ABOUT and ICM_CONFIGURE that asks whether the box exists.
#ifdef __cplusplus
constexpr LPARAM ICMF_ABOUT_QUERY = 1;
constexpr LPARAM ICMF_CONFIGURE_QUERY = 1;
// ICOpenDriver puts this into ICOPEN.dwVersion.
constexpr DWORD ICVERSION = 0x0104;
#else
#define ICMF_ABOUT_QUERY ((LPARAM)1)
#define ICMF_CONFIGURE_QUERY ((LPARAM)1)
#define ICVERSION ((DWORD)0x0104)
#endif

// ICOPEN.dwFlags modes.
enum NORVEX_ENUM_TYPE(DWORD) {
  // ICOpenDriver passes the mode unchanged as ICOPEN.dwFlags.
  ICMODE_COMPRESS = 1,
  ICMODE_DECOMPRESS = 2,
  ICMODE_FASTDECOMPRESS = 3,
  ICMODE_QUERY = 4,
  ICMODE_FASTCOMPRESS = 5,
  ICMODE_DRAW = 8,
};

#ifdef __cplusplus
// ICDECOMPRESS.dwFlags.
enum NORVEX_ENUM_TYPE(DWORD) {
  // Bits in the top byte, combined with OR into ICDECOMPRESS.dwFlags.
  ICDECOMPRESS_HURRYUP = 0x80000000,
  ICDECOMPRESS_UPDATE = 0x40000000,
  ICDECOMPRESS_PREROLL = 0x20000000,
  ICDECOMPRESS_NULLFRAME = 0x10000000,
  ICDECOMPRESS_NOTKEYFRAME = 0x08000000,
};
#endif

// lParam2 of DRV_OPEN for a compressor: what the manager asks for.
typedef struct ICOPEN {
  // Five DWORDs take 20 bytes. On 64-bit, dwError is padded to offset 24, the two pointers end at
  // 48 and dnDevNode plus padding make 56. On 32-bit the offsets run 20, 24, 28, 32, giving 36
  // bytes.
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwVersion;
  DWORD dwFlags;
  LRESULT dwError;
  LPVOID pV1Reserved;
  LPVOID pV2Reserved;
  DWORD dnDevNode;
} ICOPEN;
#ifdef __cplusplus
static_assert(offsetof(ICOPEN, dwFlags) == 16);
static_assert(offsetof(ICOPEN, dwError) == (sizeof(void*) == 8 ? 24 : 20));
static_assert(sizeof(ICOPEN) == (sizeof(void*) == 8 ? 56 : 36));
#endif

// The codec's identity, filled by ICM_GETINFO.
typedef struct ICINFO {
  // Six DWORDs take 24 bytes, then UTF-16 arrays: szName (32 bytes) ends at 56, szDescription
  // (256) at 312 and szDriver (256) at 568.
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];
  WCHAR szDescription[128];
  WCHAR szDriver[128];
} ICINFO;
#ifdef __cplusplus
static_assert(sizeof(ICINFO) == 568);
static_assert(offsetof(ICINFO, fccType) == 4);
static_assert(offsetof(ICINFO, fccHandler) == 8);
static_assert(offsetof(ICINFO, dwFlags) == 12);
static_assert(offsetof(ICINFO, dwVersion) == 16);
static_assert(offsetof(ICINFO, dwVersionICM) == 20);
static_assert(offsetof(ICINFO, szName) == 24);
static_assert(offsetof(ICINFO, szDescription) == 56);
static_assert(offsetof(ICINFO, szDriver) == 312);
#endif

// lParam1 of ICM_DECOMPRESS.
typedef struct ICDECOMPRESS {
  // lpbiInput sits at one pointer width, so on 64-bit there are 4 padding bytes after dwFlags and
  // 4 after ckid, which gives 48 bytes; on 32-bit nothing is padded and the size is 24.
  DWORD dwFlags;
  LPBITMAPINFOHEADER lpbiInput;
  LPVOID lpInput;
  LPBITMAPINFOHEADER lpbiOutput;
  LPVOID lpOutput;
  DWORD ckid;
} ICDECOMPRESS;
#ifdef __cplusplus
static_assert(offsetof(ICDECOMPRESS, lpbiInput) == sizeof(void*));
static_assert(offsetof(ICDECOMPRESS, lpInput) == 2 * sizeof(void*));
static_assert(offsetof(ICDECOMPRESS, lpbiOutput) == 3 * sizeof(void*));
static_assert(offsetof(ICDECOMPRESS, lpOutput) == 4 * sizeof(void*));
static_assert(offsetof(ICDECOMPRESS, ckid) == 5 * sizeof(void*));
static_assert(sizeof(ICDECOMPRESS) == 6 * sizeof(void*));
#endif

// The entry every installable driver exports.
typedef LRESULT(CALLBACK* DRIVERPROC)(DWORD_PTR dwDriverId, HDRVR hDriver, UINT uMsg, LPARAM lParam1, LPARAM lParam2);

#ifdef __cplusplus

// --- Windows, dialogs and painting ----------------------------------------------------------------
enum NORVEX_ENUM_TYPE(UINT) {
  // DialogBoxParamA sends WM_INITDIALOG and then WM_PAINT before any scripted input.
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
};
enum NORVEX_ENUM_TYPE(WPARAM) {
  // Carried in the wParam of WM_SYSCOMMAND, as SysCommand builds it.
  SC_MINIMIZE = 0xF020,
  SC_MAXIMIZE = 0xF030,
  SC_CLOSE = 0xF060,
};
enum NORVEX_ENUM_TYPE(int) { IDOK = 1, IDCANCEL = 2 };
// The notification code, sent in the high word of WM_COMMAND's wParam.
enum NORVEX_ENUM_TYPE(WORD) { BN_CLICKED = 0 };

// The value is built in a DWORD and then widened, so the upper bits are zero on 64-bit. For
// example, MAKEWPARAM(1, BN_CLICKED) is 0x00000001: control id 1 in the low word and notification
// 0 in the high word.
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
// The same layout, so a metafile's rclBounds can be stored and passed as a RECT.
typedef RECT RECTL;
static_assert(sizeof(RECT) == 16);

struct SIZEL {
  LONG cx;
  LONG cy;
};
static_assert(sizeof(SIZEL) == 8);

// rcPaint follows the pointer hdc and the 4-byte fErase, at offset 12 on 64-bit and 8 on 32-bit.
// The fields end at 68 or 64 bytes, and pointer alignment rounds the 64-bit size up to 72.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
static_assert(offsetof(PAINTSTRUCT, rcPaint) == sizeof(void*) + 4);
static_assert(sizeof(PAINTSTRUCT) == (sizeof(void*) == 8 ? 72 : 64));

// --- Enhanced metafiles (a file format: every record little-endian, 4-byte aligned) ----------------
enum NORVEX_ENUM_TYPE(DWORD) {
  // Only these record types are named; IsWellFormed checks only that EMR_HEADER comes first and
  // EMR_EOF last, and any other type may appear between them.
  EMR_HEADER = 1,
  EMR_EOF = 14,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
};
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"

// The start of every record: its type, then its total size in bytes including these 8.
struct EMR {
  DWORD iType;
  DWORD nSize;
};
static_assert(sizeof(EMR) == 8);

// 108 bytes in full. A header may be shorter, so the header's nSize, not sizeof, decides where the
// next record starts.
struct ENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;
  RECTL rclFrame;
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZEL szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);
static_assert(offsetof(ENHMETAHEADER, rclBounds) == 8);
static_assert(offsetof(ENHMETAHEADER, rclFrame) == 24);
static_assert(offsetof(ENHMETAHEADER, dSignature) == 40);
static_assert(offsetof(ENHMETAHEADER, nBytes) == 48);
static_assert(offsetof(ENHMETAHEADER, nRecords) == 52);
static_assert(offsetof(ENHMETAHEADER, nHandles) == 56);
static_assert(offsetof(ENHMETAHEADER, szlDevice) == 72);
static_assert(offsetof(ENHMETAHEADER, szlMillimeters) == 80);
static_assert(offsetof(ENHMETAHEADER, cbPixelFormat) == 88);
// szlMillimeters starts at 80 and ends at 88, which gives the minimum size below; the pixel-format
// fields reach 100, and szlMicrometers reaches 108.
static_assert(offsetof(ENHMETAHEADER, szlMicrometers) == 100);
// The smallest header a reader accepts ends after szlMillimeters.
constexpr DWORD kEnhMetaHeaderMinSize = 88;

// --- Install tool: system, shell, device installation and message box ----------------------------
typedef void* HLOCAL;
typedef size_t SIZE_T;
typedef uintptr_t ULONG_PTR;
typedef BOOL* PBOOL;
typedef DWORD* PDWORD;
typedef BYTE* PBYTE;
typedef const char* PCSTR;
typedef char* PSTR;
typedef void* PVOID;
typedef PVOID HDEVINFO;
typedef UINT DI_FUNCTION;

// -1 as a pointer, with all bits set, so it differs from a null handle.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Path buffer length in characters, counting the terminating null.
constexpr DWORD MAX_PATH = 260;

// System error codes (GetLastError).
enum : DWORD {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_DATA = 13,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_INVALID_USER_BUFFER = 1784,
  // The enum is typed DWORD, so this value above INT32_MAX fits without narrowing.
  ERROR_NO_SUCH_DEVINST = 0xE000020B,
};

// SetErrorMode flags.
enum : UINT {
  // Bit flags combined with OR.
  SEM_FAILCRITICALERRORS = 0x0001,
  SEM_NOGPFAULTERRORBOX = 0x0002,
  SEM_NOALIGNMENTFAULTEXCEPT = 0x0004,
  SEM_NOOPENFILEERRORBOX = 0x8000,
};

// LocalAlloc flags.
enum : UINT {
  LMEM_FIXED = 0x0000,
  LMEM_ZEROINIT = 0x0040,
  // Fixed memory, zero-filled, so LPTR equals 0x0040.
  LPTR = LMEM_FIXED | LMEM_ZEROINIT,
};

// MessageBox styles.
enum : UINT {
  MB_OK = 0x00000000,
  MB_ICONERROR = 0x00000010,
};

// Registry value type of a multi-string property.
constexpr DWORD REG_MULTI_SZ = 7;

// SetupDiGetClassDevs flags.
enum : DWORD {
  // Bit flags combined with OR.
  DIGCF_DEFAULT = 0x01,
  DIGCF_PRESENT = 0x02,
  DIGCF_ALLCLASSES = 0x04,
  DIGCF_PROFILE = 0x08,
  DIGCF_DEVICEINTERFACE = 0x10,
};

// Device registry properties.
enum : DWORD {
  SPDRP_DEVICEDESC = 0x00,
  SPDRP_HARDWAREID = 0x01,
};

// Class installer functions.
enum : DI_FUNCTION {
  DIF_REMOVE = 0x05,
};

// UpdateDriverForPlugAndPlayDevices flags.
constexpr DWORD INSTALLFLAG_FORCE = 0x01;

// SetupCopyOEMInf source media types.
enum : DWORD {
  SPOST_NONE = 0,
  SPOST_PATH = 1,
  SPOST_URL = 2,
};

// 4 + 2 + 2 + 8 bytes with no padding.
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);

// cbSize, ClassGuid and DevInst end at 24; the pointer-sized Reserved makes the struct 28 bytes on
// 32-bit and 32 on 64-bit.
struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};
typedef SP_DEVINFO_DATA* PSP_DEVINFO_DATA;
static_assert(offsetof(SP_DEVINFO_DATA, ClassGuid) == 4);
static_assert(offsetof(SP_DEVINFO_DATA, DevInst) == 20);
static_assert(offsetof(SP_DEVINFO_DATA, Reserved) == 24);
static_assert(sizeof(SP_DEVINFO_DATA) == (sizeof(void*) == 8 ? 32 : 28));

// --- AVI file functions: handles, results and the stream header record ----------------------------
typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef struct IAVIFile* PAVIFILE;
typedef struct IAVIStream* PAVISTREAM;
typedef struct _GUID CLSID;

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;

// Compared against AVISTREAMHEADER.fccType; 'vids' packs to 0x73646976.
constexpr DWORD streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
constexpr DWORD streamtypeAUDIO = MakeFourCC('a', 'u', 'd', 's');

// AVIERR_x = MAKE_AVIERR(x): severity error, interface facility, code 0x4000 + x.
constexpr HRESULT MakeAviErr(uint32_t code) { return static_cast<HRESULT>(0x80044000u + code); }
// Every error sets the top bit, so the HRESULT is negative; for example, AVIERR_UNSUPPORTED is
// 0x80044000 + 101 = 0x80044065.
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = MakeAviErr(101);
constexpr HRESULT AVIERR_BADFORMAT = MakeAviErr(102);
constexpr HRESULT AVIERR_MEMORY = MakeAviErr(103);
constexpr HRESULT AVIERR_INTERNAL = MakeAviErr(104);
constexpr HRESULT AVIERR_BADFLAGS = MakeAviErr(105);
constexpr HRESULT AVIERR_BADPARAM = MakeAviErr(106);
constexpr HRESULT AVIERR_BADSIZE = MakeAviErr(107);
constexpr HRESULT AVIERR_BADHANDLE = MakeAviErr(108);
constexpr HRESULT AVIERR_FILEREAD = MakeAviErr(109);
constexpr HRESULT AVIERR_FILEWRITE = MakeAviErr(110);
constexpr HRESULT AVIERR_FILEOPEN = MakeAviErr(111);
constexpr HRESULT AVIERR_COMPRESSOR = MakeAviErr(112);
constexpr HRESULT AVIERR_NOCOMPRESSOR = MakeAviErr(113);
constexpr HRESULT AVIERR_READONLY = MakeAviErr(114);
constexpr HRESULT AVIERR_NODATA = MakeAviErr(115);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = MakeAviErr(116);
constexpr HRESULT AVIERR_CANTCOMPRESS = MakeAviErr(117);
constexpr HRESULT AVIERR_USERABORT = MakeAviErr(198);
constexpr HRESULT AVIERR_ERROR = MakeAviErr(199);
static_assert(AVIERR_BUFFERTOOSMALL == static_cast<HRESULT>(0x80044074u));

// The 'strh' chunk of an AVI file with its chunk header (fcc 'strh', cb the data size); little-endian.
struct AVISTREAMHEADER {
  // fcc and cb form the chunk header, so the stream fields begin at offset 8, and cb counts the 56
  // bytes after it.
  DWORD fcc;
  DWORD cb;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwInitialFrames;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  // 16-bit edges as the file stores them, not the 32-bit LONGs of RECT.
  struct {
    int16_t left, top, right, bottom;
  } rcFrame;
};
// The offsets run 8 for fccType, 20 and 22 for the two WORDs, 24 through 52 for the eight DWORDs,
// and 56 for rcFrame, whose 8 bytes end at 64.
static_assert(sizeof(AVISTREAMHEADER) == 64);
static_assert(offsetof(AVISTREAMHEADER, fccType) == 8);
static_assert(offsetof(AVISTREAMHEADER, dwScale) == 28);
static_assert(offsetof(AVISTREAMHEADER, dwRate) == 32);
static_assert(offsetof(AVISTREAMHEADER, dwLength) == 40);
static_assert(offsetof(AVISTREAMHEADER, dwSampleSize) == 52);
static_assert(offsetof(AVISTREAMHEADER, rcFrame) == 56);

#endif  // __cplusplus

#endif  // the stand-in
